#!/usr/bin/python3
"""One whole game on the page in WebKitGTK, by clicks on the page's keys.

    webkit_game.py URL

Drives Debian's WebKitWebDriver (headless) with python3-selenium, as
engines.test.js asks: the answers by the page's keys, the name typed into
the answer field, a move of 17 and 1 in turn, Continue at every pause, to
the defeat. Prints the lines under the picture at the end, and exits 1 with
a word on what went wrong.
"""

import sys

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

STEP_TIMEOUT = 60

FIND_KEY = """
return [...document.querySelectorAll('#answer-keys button')].find((button) =>
    !button.disabled && (button.getAttribute('aria-label') ?? button.textContent) === arguments[0]) ?? null;
"""


def main(url):
    options = webdriver.WebKitGTKOptions()
    driver = webdriver.WebKitGTK(options=options)
    wait = WebDriverWait(driver, STEP_TIMEOUT)
    try:
        driver.set_window_size(390, 844)
        driver.get(url)

        def key_wait():
            wait.until(lambda d: d.execute_script(
                "return document.querySelector('#screen[data-waiting=\"key\"]') !== null"
                " || document.getElementById('play-again') !== null"))

        def click_key(name):
            key = wait.until(lambda d: d.execute_script(FIND_KEY, name))
            key.click()

        key_wait()
        driver.find_element(By.ID, 'screen').click()  # the keys come at the first press
        click_key('Y')
        wait.until(lambda d: d.find_element(By.ID, 'typing').is_displayed())
        key_wait()
        field = driver.find_element(By.ID, 'typing')
        field.click()
        field.send_keys('Ann')
        wait.until(lambda d: "name? Ann" in d.execute_script('return window.rqpaPage.screenText()'))
        click_key('Enter')
        for key in ['1', '0', 'Enter', 'Y']:
            click_key(key)
        move = 17
        for _ in range(2000):
            key_wait()
            if driver.find_elements(By.ID, 'play-again'):
                break
            awaited = driver.execute_script("return document.getElementById('screen').dataset.awaiting")
            if awaited == 'choice':
                click_key(str(move))
                move = 1 if move == 17 else 17
            else:
                click_key('Continue')
        else:
            print('the run did not end')
            return 1
        for row in driver.find_elements(By.CSS_SELECTOR, '#status > div'):
            print(row.text)
        return 0
    except TimeoutException as error:
        print('a step did not come:', error.msg or '',
              driver.execute_script('return window.rqpaPage?.screenText() ?? ""'))
        return 1
    finally:
        driver.quit()


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))

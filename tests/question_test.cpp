/*
 * Checks how a question's kind is worked out: from the prompt's own words when a text is read, and
 * from the rows printed above it when a number is read. Both tests walk a table of cases, and the
 * expected result pairs the kind with the highest number of a choice, or 0 for any other kind.
 */
#include "console/question.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rqpa {
namespace {

// Letter case and leading blanks do not matter, but the verb must be a whole word.
TEST(AskedForText, AQuestionOfYesOrNoOpensWithItsVerb)
{
    struct Case {
        const char* prompt;
        Awaited what;
    };
    const Case cases[] = {
        {"Is this correct", Awaited::YesNo},
        {"Do you have a VGA monitor", Awaited::YesNo},
        {"  are you sure", Awaited::YesNo},
        {"WILL you fight", Awaited::YesNo},
        {"What is your wrestler's name", Awaited::Text},
        {"Name", Awaited::Text},
        {"Island", Awaited::Text}, // a word that only opens with a verb
        {"", Awaited::Text},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(askedForText(c.prompt), (AskedFor{c.what, 0})) << '"' << c.prompt << '"';
    }
}

TEST(AskedForNumber, AListNumberedFromOneAboveTheQuestionIsAChoice)
{
    // A row may cover two numbers, so these three rows count 1 to 5 without a gap and the highest
    // choice is 5.
    const std::vector<std::string> moves{"Move choices:", "1 or 2: Punch", "3 or 4: Kick", "5: Finish", ""};
    struct Case {
        const char* name;
        std::vector<std::string> rows; // printed from the top, then the question
        AskedFor asked;
    };
    const std::vector<Case> cases = {
        {"the list of moves", moves, {Awaited::Choice, 5}},
        {"a list with no heading", {"1: Yes", "2: No"}, {Awaited::Choice, 2}},
        {"blank rows in the list", {"1: Yes", "", "2: No", "", ""}, {Awaited::Choice, 2}},
        {"words after the list", {"1: Yes", "2: No", "Redo from start"}, {Awaited::Number, 0}},
        {"a number missing", {"1: Punch", "3: Kick"}, {Awaited::Number, 0}},
        {"a list from 0", {"0: Block", "1: Punch", "2: Kick"}, {Awaited::Number, 0}},
        {"one choice alone", {"1: Punch"}, {Awaited::Number, 0}},
        {"a sentence with a number", {"You have 30 pts. to put between Hit Points and Dexterity."},
         {Awaited::Number, 0}},
        {"numbers without a colon", {"1 2", "3 4"}, {Awaited::Number, 0}},
        {"nothing above", {}, {Awaited::Number, 0}},
    };
    for (const Case& c : cases) {
        Screen screen;
        for (const std::string& row : c.rows) {
            screen.print(row);
            screen.lineEnd();
        }
        // No line end follows, so the cursor stays on the question's row and the list is looked
        // for above it.
        screen.print("Which? ");
        EXPECT_EQ(askedForNumber(screen, screen.cursorRow()), c.asked) << c.name;
    }
}

} // namespace
} // namespace rqpa

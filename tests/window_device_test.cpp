// The window device over SDL's screenless video driver: how a run ends when
// a signal comes while nothing takes the window's events; and which OpenGL
// the window leaves for SDL's software renderer.

#include "console/console.h"
#include "console/file_calls.h"
#include "console/devices/window/window_device.h"
#include "console/devices/window/window_renderer.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

namespace rqpa {
namespace {

using namespace std::chrono_literals;

class WindowDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Asked for by name, the screenless driver is the window's display.
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_RENDER_DRIVER", "software", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    test::TempFolder folder;
};

// The real file calls, but the replacement's first flush is slowed: the
// signal is sent there, and the flush waits until the window has seen it.
class SignalledWrite final : public FileCalls {
public:
    SignalledWrite(int signal, const Device& device) : signal_(signal), device_(device) {}
    int fsync(int fd) override
    {
        if (!sent_) {
            sent_ = true;
            ::kill(::getpid(), signal_);
            const auto giveUp = std::chrono::steady_clock::now() + 5s;
            while (!device_.leaving() && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(1ms);
            }
        }
        return FileCalls::fsync(fd);
    }

private:
    int signal_;
    const Device& device_;
    bool sent_ = false;
};

// A signal that comes while the record is being written takes effect once
// it is whole, and the run then ends with the signal's status, although no
// wait took the window's events in between.
TEST_F(WindowDeviceTest, ASignalDuringTheRecordsWriteEndsTheRunWithItsStatus)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(strsignal(signal));
        folder.write("highscor.rqp", "Old\r\n");
        int status = -1;
        {
            WindowDevice device;
            Console console(device, ConsoleOptions{folder.path(), nullptr, std::make_unique<SignalledWrite>(signal, device)});
            status = test::runToEnd([&] {
                console.openForOutput("highscor.rqp");
                console.writeLine("New");
                console.close();
                console.end("WINNER: Tusk Varga!!!");
            });
        }
        EXPECT_EQ(status, 128 + signal);
        EXPECT_EQ(folder.read("highscor.rqp"), "New\r\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "a stray file";
    }
}

// OpenGL drawn by the processor is told apart from a graphics card's, whose
// names may mention LLVM too (radeonsi's does).
TEST(WindowRendererTest, OpenGlDrawnByTheProcessorIsLeftForTheSoftwareRenderer)
{
    struct Case {
        const char* rasteriser;
        bool byTheProcessor;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rasterisedByTheProcessor(c.rasteriser), c.byTheProcessor) << c.rasteriser;
    }
}

} // namespace
} // namespace rqpa

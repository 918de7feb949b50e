// The window services against the real window manager, under Wine: monitors,
// another program's window found by title and by program file, the position
// report on the debug output, and a window brought back onto the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/Text.h"
#include "platform/Services.h"
#include "shell/KWShellClass.h"
#include "tests/WinTestSupport.h"
#include "tests/foundation/DebugListener.h"
#include "tests/foundation/Win32Services.h"
#include "tests/window/FakeWindow.h"
#include "window/KWWindowPlacementClass.h"

namespace tolvane {
namespace {

using namespace std::chrono_literals;

// Converts through std::intptr_t, because a window handle is a pointer and the shell's lookups
// return integer handles; tests compare those results with ToHandle(host), and a found handle is
// turned back with ToHwnd.
Handle ToHandle(HWND h) { return static_cast<Handle>(reinterpret_cast<std::intptr_t>(h)); }
HWND ToHwnd(Handle h) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(h)); }

// The window host is built beside this test program.
std::string HostPath() { return testing::ThisFolder() + "\\window_host.exe"; }

class Win32Windows : public ::testing::Test {
  protected:
    // Current().currentWindow is pointed at this fixture's FakeWindow before any test body runs,
    // so shell and placement objects built later read and move this window; windows binds into
    // real, which works because real is declared, and so constructed, first.
    Win32Windows() : windows(real.windows) { Current().currentWindow = &window; }

    testing::Win32Services real;
    WindowSystem& windows;
    test::FakeWindow window;
};

// Every monitor the enumeration reports must give back info with a nonempty width, a work area no
// wider than the monitor on either side, and a device name; the test counts a monitor as primary
// when its flags equal 1 and expects exactly one.
TEST_F(Win32Windows, MonitorsOfTheDisplay) {
    std::vector<Handle> monitors;
    ASSERT_EQ(windows.EnumerateMonitors([&](Handle m) {
        monitors.push_back(m);
        return true;
    }),
              Lookup::Called);
    ASSERT_FALSE(monitors.empty());
    int primaries = 0;
    for (Handle m : monitors) {
        bool ok = false;
        MonitorInfo info;
        ASSERT_EQ(windows.MonitorInfoOf(m, ok, info), Lookup::Called);
        ASSERT_TRUE(ok);
        EXPECT_LT(info.monitor.left, info.monitor.right);
        EXPECT_LE(info.monitor.left, info.work.left);
        EXPECT_GE(info.monitor.right, info.work.right);
        EXPECT_FALSE(info.deviceName.empty());
        if (info.flags == 1) ++primaries;
    }
    EXPECT_EQ(primaries, 1);
    Handle nearest = 0;
    EXPECT_EQ(windows.NearestMonitor(windows.DesktopWindow(), 2, nearest), Lookup::Called);
    EXPECT_NE(nearest, 0);
    Rect work;
    ASSERT_TRUE(windows.WorkArea(work));
    EXPECT_LT(work.left, work.right);

    KWWindowPlacementClass placement;
    // The placement class must count as many monitors as the enumeration above collected.
    EXPECT_EQ(placement.GetMonitors(), monitors.size());
}

// Another program's window: its host is started, found, and closed again.
class HostedWindow : public Win32Windows {
  protected:
    // The process id in the title keeps two test processes from finding each other's host window.
    // The thread handle is closed at once, since only the process handle is used later. host is
    // assigned inside the polled lambda, checked every 50 ms for up to 20 s, so if the window
    // never shows it stays nullptr and the assertion stops the test.
    void SetUp() override {
        hostPath = HostPath();
        title = "Tolvane Window Probe " + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(testing::StartProgram(hostPath, " \"" + title + "\"", nullptr, process))
            << hostPath;
        CloseHandle(process.hThread);
        testing::WaitFor(
            [&] { return (host = FindWindowA("TolvaneWindowHost", title.c_str())) != nullptr; },
            20s, 50ms);
        ASSERT_NE(host, nullptr) << "the host's window did not appear";
    }
    // The host is first asked to close; if it has not ended within 10 s it is terminated with exit
    // code 1, and its process handle is closed either way, so no host outlives the test.
    void TearDown() override {
        if (host != nullptr) PostMessageA(host, WM_CLOSE, 0, 0);
        if (process.hProcess != nullptr) {
            if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
                TerminateProcess(process.hProcess, 1);
            }
            CloseHandle(process.hProcess);
        }
    }
    std::string hostPath;
    std::string title;
    PROCESS_INFORMATION process{};
    HWND host = nullptr;
};

TEST_F(HostedWindow, FoundByTitleAndByProgram) {
    KWShellClass shell;
    // substr(8) drops the leading "Tolvane " and the rest is upper-cased, so a partial title match
    // (exactMatch 0) ignores case; the next call shows an exact match ignoring trailing spaces.
    EXPECT_EQ(shell.FindTopWindow(text::Upper(title.substr(8)), 1, 0), ToHandle(host));
    EXPECT_EQ(shell.FindTopWindow(title + "  ", 1, 1), ToHandle(host));

    // The program's module, as the system names it.
    const std::string module = shell.GetWindowModuleName(ToHandle(host));
    EXPECT_EQ(text::Upper(module), text::Upper(hostPath));
    EXPECT_EQ(shell.GetWindowProcessID(ToHandle(host)),
              static_cast<std::int32_t>(process.dwProcessId));

    // By the full path of its program: the first window of that program,
    // which may be another window the host's thread owns.
    const std::int32_t byPath = shell.FindTopWindow(hostPath, 0, 1);
    // Only the owning process is checked here, since the window found by path need not be host
    // itself.
    ASSERT_NE(byPath, 0);
    DWORD owner = 0;
    GetWindowThreadProcessId(ToHwnd(byPath), &owner);
    EXPECT_EQ(owner, process.dwProcessId);

    // Its record in the list.
    bool listed = false;
    // No GetTopWindows call comes before this loop; the test expects the list already to hold the
    // host's record.
    for (const TWindowRecord& r : *shell.TOPWINDOWS) {
        if (r.CWHWND != ToHandle(host)) continue;
        listed = true;
        EXPECT_EQ(r.TEXT, title);
        EXPECT_EQ(r.CLASSNAME, "TolvaneWindowHost");
        EXPECT_EQ(r.MODULEEXENAME, text::Upper(shell.GetFileParts(hostPath, 12)));
        EXPECT_NE(r.STYLE & WS_CAPTION, 0);
    }
    EXPECT_TRUE(listed);
}

// The listener is ready before the report is sent, and only lines carrying this process's id are
// kept, since other processes' debug output reaches it too. Waiting for at least fourteen lines
// and then requiring exactly fourteen shows the shell's construction adds none. Dialog units are
// half the pixels: x 40 gives 20, height 100 gives 50, and the caller's trailing spaces are gone
// from the heading.
TEST_F(Win32Windows, PositionReportReachesTheDebugOutput) {
    testing::DebugListener listener;
    ASSERT_TRUE(listener.Ready());
    window.x = 40;
    window.y = 30;
    window.width = 200;
    window.height = 100;
    {
        KWShellClass shell;
        shell.DebugWindowInfo("Wine test   ");
    }
    // This process's lines, once all fourteen arrived.
    std::vector<std::string> lines;
    testing::WaitFor(
        [&] {
            lines.clear();
            for (const testing::DebugListener::Line& l : listener.Lines()) {
                if (l.processId == GetCurrentProcessId()) lines.push_back(l.text);
            }
            return lines.size() >= 14;
        },
        10s);
    // The construction of the shell object sends nothing; the report is all.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], std::string(80, '-'));
    EXPECT_EQ(lines[2], "Window Information from Wine test");
    EXPECT_EQ(lines[3], " Position Information, Dialog units:");
    EXPECT_EQ(lines[4], "   X Position:        20");
    EXPECT_EQ(lines[7], "   Height:            50");
    EXPECT_EQ(lines[8], " Position Information, Pixels:");
    EXPECT_EQ(lines[9], "   X Position:        40");
    EXPECT_EQ(lines[12], "   Height:            100");
    EXPECT_EQ(lines[13], std::string(80, '-'));
}

// A hidden window of this process, placed by the real window manager.
class PlacedWindow : public Win32Windows {
  protected:
    // RegisterClassA's result is not checked: when the class already exists in this process the
    // call fails, and CreateWindowExA uses the registered class. The window lacks WS_VISIBLE, so
    // it stays hidden; its handle goes into the fake window so placement acts on this real window.
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TolvanePlacementProbe";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, wc.lpszClassName, "Placement probe", WS_OVERLAPPEDWINDOW, 0, 0,
                               300, 200, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(hwnd, nullptr);
        window.handle = ToHandle(hwnd);
        window.attributes.resize = true;
        ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    }
    void TearDown() override {
        if (hwnd != nullptr) DestroyWindow(hwnd);
    }
    // Moves the real window and records the same rectangle in the fake window, so both views agree
    // before placement runs; FALSE skips repainting.
    void PlaceAt(int x, int y) {
        ASSERT_TRUE(MoveWindow(hwnd, x, y, 300, 200, FALSE));
        window.x = x;
        window.y = y;
        window.width = 300;
        window.height = 200;
    }
    RECT Now() {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }
    HWND hwnd = nullptr;
    RECT work{};
};

// Starting 5000 pixels past the work area's bottom-right corner, the window must end wholly inside
// the work area with its 300-pixel width kept, and the fake window must not be left in pixel mode.
TEST_F(PlacedWindow, FarOffTheScreenComesBackInsideTheWorkArea) {
    PlaceAt(work.right + 5000, work.bottom + 5000);
    KWWindowPlacementClass placement;
    placement.FixWindowPosition();
    const RECT r = Now();
    EXPECT_GE(r.left, work.left);
    EXPECT_GE(r.top, work.top);
    EXPECT_LE(r.right, work.right);
    EXPECT_LE(r.bottom, work.bottom);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_FALSE(window.pixels);
}

TEST_F(PlacedWindow, InsideTheWorkAreaStaysPut) {
    PlaceAt(work.left + 50, work.top + 60);
    KWWindowPlacementClass placement;
    placement.FixWindowPosition();
    const RECT r = Now();
    EXPECT_EQ(r.left, work.left + 50);
    EXPECT_EQ(r.top, work.top + 60);
    EXPECT_EQ(placement.TOTALPERCENT, Decimal::FromInt(100));
}

}  // namespace
}  // namespace tolvane

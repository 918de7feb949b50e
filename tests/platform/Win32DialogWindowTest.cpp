// The main window from its resource and definition, in this process: its
// layout, fonts and icon, and how the event loop turns the controls'
// notifications into accepted control numbers. A second, small window that
// is not the program's shows that the same class serves any definition.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/MainWindowDefinition.h"
#include "app/resource.h"
#include "platform/WindowDefinition.h"
#include "platform/win32/Win32DialogWindow.h"
#include "platform/win32/Win32Dialogs.h"
#include "tests/platform/AskWindow.h"

namespace tolvane::win32 {
namespace {

// A window from its definition, opened in this process for one test and
// destroyed with the fixture.
class DialogWindowTest : public ::testing::Test {
  protected:
    // Each derived fixture passes in its own definition. It is stored before SetUp runs, because
    // SetUp builds the window from it.
    explicit DialogWindowTest(WindowDefinition definition) : definition_(std::move(definition)) {}
    void SetUp() override {
        // The window is built by the same Win32Dialogs object that every test uses, and opened but
        // not shown.
        window_ = dialogs_.CreateDialogWindow(definition_);
        // If Open fails, the test stops here, before any helper needs the dialog's handle that the
        // next line reads through the cast.
        ASSERT_TRUE(window_->Open());
        hwnd_ = static_cast<Win32DialogWindow&>(*window_).Window();
    }

    // Controls are found by their number within this dialog, so a number the window lacks gives a
    // null handle.
    HWND Item(int control) const { return ::GetDlgItem(hwnd_, control); }
    // The control's style bits; the tests mask out the static, button and icon types from them.
    LONG Style(int control) const { return ::GetWindowLongA(Item(control), GWL_STYLE); }

    // Runs the loop until the definition's closing control is accepted (or
    // a watchdog closes the window) and gives back the accepted controls in
    // order.
    std::vector<int> Run(const std::function<void(int)>& also = nullptr) {
        std::vector<int> accepted;
        watched_ = this;
        // A timer with no window cannot carry data, so the static watched_ tells Watchdog which
        // fixture to close. After 10 seconds it ends a loop whose closing control never came, so a
        // stuck test fails instead of hanging.
        UINT_PTR timer = ::SetTimer(nullptr, 0, 10000, &Watchdog);
        window_->RunEventLoop([&](int control) {
            accepted.push_back(control);
            if (also) also(control);
            // Closing on the definition's closing control is what makes RunEventLoop return.
            // `also` runs first, so a callback still sees the window open.
            if (control == definition_.closeControl) window_->Close();
        });
        ::KillTimer(nullptr, timer);
        // Cleared so that a late timer tick closes nothing.
        watched_ = nullptr;
        return accepted;
    }
    // The message is queued rather than sent, so it acts only once Run's loop dispatches it. This
    // lets a test line up keys and clicks, in order, before the loop starts.
    void Post(int control, UINT message, WPARAM w = 0, LPARAM l = 0) {
        ::PostMessageA(Item(control), message, w, l);
    }
    // BM_CLICK makes the button behave as if pressed, so it notifies the dialog as a real click
    // would.
    void Click(int control) { Post(control, BM_CLICK); }
    // What a user's typing does: the entry changes its own text.
    void UserText(int control, const char* text) {
        ::SendMessageA(Item(control), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }

    // The timer calls this from the thread's message loop; closing the window is enough to end
    // RunEventLoop.
    static void CALLBACK Watchdog(HWND, UINT, UINT_PTR, DWORD) {
        if (watched_ != nullptr) watched_->window_->Close();
    }

    // The font the window reports through WM_GETFONT. If it reports none, GetObjectA fails and the
    // structure stays zeroed.
    LOGFONTA FontOf(HWND window) const {
        LOGFONTA font{};
        ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0)), sizeof font,
                     &font);
        return font;
    }
    // A control's rectangle in the dialog's client area, in pixels.
    RECT Place(int control) const {
        RECT r{};
        ::GetWindowRect(Item(control), &r);
        ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // Dialog units to pixels, a corner and a size each on its own.
    RECT Pixels(int x, int y, int width, int height) const {
        // Width and height go into right and bottom because MapDialogRect scales each field on its
        // own. For example, Pixels(0, 0, 3, 0).right is a 3-unit gap in pixels.
        RECT r{x, y, width, height};
        ::MapDialogRect(hwnd_, &r);
        return r;
    }

    // Built on this program's module, which is where the dialog resources are loaded from.
    Win32Dialogs dialogs_{::GetModuleHandleA(nullptr)};
    WindowDefinition definition_;
    std::unique_ptr<DialogWindow> window_;
    HWND hwnd_ = nullptr;
    // Non-null only while a Run timer is live.
    static DialogWindowTest* watched_;
};
DialogWindowTest* DialogWindowTest::watched_ = nullptr;

class MainWindow : public DialogWindowTest {
  protected:
    // The program's real main window, built from its own definition and resource.
    MainWindow() : DialogWindowTest(MainWindowDefinition()) {}
};

TEST_F(MainWindow, HasTheFrameOfItsDefinition) {
    char caption[100] = {};
    ::GetWindowTextA(hwnd_, caption, sizeof caption);
    EXPECT_STREQ(caption, "Install Topspeed ODBC driver in Registry");
    LONG style = ::GetWindowLongA(hwnd_, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & DS_MODALFRAME);
    EXPECT_FALSE(style & WS_SYSMENU) << "no close box";
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_FALSE(style & WS_THICKFRAME) << "not resizable";
    EXPECT_FALSE(::IsWindowVisible(hwnd_)) << "hidden until its loop runs";
    EXPECT_EQ(::GetMenu(hwnd_), nullptr);

    const WindowAttributes& a = window_->Attributes();
    EXPECT_TRUE(a.doubleBorder);
    EXPECT_TRUE(a.gray);
    EXPECT_FALSE(a.resize);
    EXPECT_FALSE(a.mdi);
    EXPECT_FALSE(a.noFrame);
    EXPECT_EQ(a.type, 0);

    // Four horizontal and eight vertical dialog units make one average character. Mapping the
    // rectangle 4 by 8 therefore gives the base units in pixels, which the window must report as
    // its own.
    RECT units{0, 0, 4, 8};
    ASSERT_TRUE(::MapDialogRect(hwnd_, &units));
    EXPECT_EQ(window_->BaseUnitX(), units.right);
    EXPECT_EQ(window_->BaseUnitY(), units.bottom);
    EXPECT_GT(window_->BaseUnitX(), 0);
    // The size the definition tells the sim is the resource's.
    EXPECT_EQ(definition_.width, 363);
    EXPECT_EQ(definition_.height, 95);
    // The client area must equal the definition's 363 by 95 dialog units, mapped to pixels.
    RECT size{0, 0, definition_.width, definition_.height};
    ::MapDialogRect(hwnd_, &size);
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
}

TEST_F(MainWindow, HasTheTenControlsWhereTheDefinitionPutsThem) {
    // Position and size in dialog units; 0 marks a size left to the text.
    struct Row {
        int id;
        const char* klass;
        const char* text;
        int x, y, width, height;
    };
    const Row rows[] = {
        {1, "Static", "ODBC Path:", 6, 25, 40, 0},
        {2, "Edit", "", 49, 25, 286, 10},
        {3, "Button", "", 339, 23, 12, 12},
        {4, "Button", "Cancel", 303, 71, 48, 0},
        {5, "Button", "Add Driver", 118, 71, 0, 0},
        {6, "Static", "Driver Name:", 6, 39, 0, 0},
        {7, "Edit", "", 49, 39, 143, 10},
        {8, "Button", " Run ODBC Admin (32bit) after install", 49, 53, 0, 0},
        {9, "Button", "Run ODBC Admin", 45, 71, 0, 0},
        {10, "Static", nullptr, 49, 5, 149, 0},
    };
    // Child windows are walked in creation order. That order must match the numbers, and no
    // eleventh child may follow.
    HWND child = ::GetWindow(hwnd_, GW_CHILD);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(::GetDlgCtrlID(child), row.id) << "controls in the order of their numbers";
        char klass[32] = {};
        ::GetClassNameA(child, klass, sizeof klass);
        EXPECT_STREQ(klass, row.klass);
        // A null text skips the comparison; control 10's text is only checked to be non-empty,
        // further down.
        if (row.text != nullptr) {
            EXPECT_EQ(window_->ControlText(row.id), row.text);
        }
        // A dialog template maps the corner and the size each on its own.
        RECT expected{row.x, row.y, row.width, row.height};
        ::MapDialogRect(hwnd_, &expected);
        RECT actual{};
        ::GetWindowRect(child, &actual);
        ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&actual), 2);
        // Control 6 is moved left only when its text needed more room. In that case only its right
        // edge is checked, against entry 7, which starts at x 49.
        if (row.id == 6 && actual.left < expected.left) {
            // Its text is wider than the layout's: it ends 3 units before its entry.
            RECT gap{0, 0, 3, 0};
            ::MapDialogRect(hwnd_, &gap);
            RECT entry{49, 39, 0, 0};
            ::MapDialogRect(hwnd_, &entry);
            EXPECT_EQ(actual.right, entry.left - gap.right);
        } else {
            EXPECT_EQ(actual.left, expected.left);
        }
        EXPECT_EQ(actual.top, expected.top);
        // A width or height of 0 was left to the text, so only the sizes the table gives are
        // compared.
        if (row.width != 0) {
            EXPECT_EQ(actual.right - actual.left, expected.right);
        }
        if (row.height != 0) {
            EXPECT_EQ(actual.bottom - actual.top, expected.bottom);
        }
        child = ::GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr);

    EXPECT_EQ(Style(1) & SS_TYPEMASK, SS_RIGHT);
    EXPECT_EQ(Style(6) & SS_TYPEMASK, SS_RIGHT);
    EXPECT_EQ(Style(10) & SS_TYPEMASK, SS_LEFT);
    for (int button : {3, 4, 5, 9}) EXPECT_EQ(Style(button) & BS_TYPEMASK, BS_PUSHBUTTON);
    EXPECT_EQ(Style(8) & BS_TYPEMASK, BS_AUTOCHECKBOX);
    // Control 3 is the icon button: an icon style and an icon image, with no text.
    EXPECT_TRUE(Style(3) & BS_ICON);
    EXPECT_NE(::SendMessageA(Item(3), BM_GETIMAGE, IMAGE_ICON, 0), 0) << "the file-pick icon";
    char notice[200] = {};
    ::GetWindowTextA(Item(10), notice, sizeof notice);
    EXPECT_GT(std::string(notice).size(), 0u);
}

TEST_F(MainWindow, EveryTextFitsOneLineOfItsControl) {
    // Room that a control keeps for itself: a button's edges, a check box's box.
    struct Row {
        int id;
        int margin;
    };
    // Margins are in pixels and are added to the text's extent. For example, the check box 8 needs
    // its text width plus 16 to fit within its client width.
    for (Row row :
         {Row{1, 0}, Row{4, 6}, Row{5, 6}, Row{6, 0}, Row{8, 16}, Row{9, 6}, Row{10, 0}}) {
        SCOPED_TRACE(row.id);
        HWND item = Item(row.id);
        std::string text = window_->ControlText(row.id);
        // The extent is measured with the control's own font selected, because the bold and
        // 11-point controls differ from the dialog font. The old object is put back before the DC
        // is released.
        HDC dc = ::GetDC(item);
        auto font = reinterpret_cast<HFONT>(::SendMessageA(item, WM_GETFONT, 0, 0));
        HGDIOBJ old = ::SelectObject(dc, font);
        SIZE extent{};
        ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        ::SelectObject(dc, old);
        ::ReleaseDC(item, dc);
        RECT client{};
        ::GetClientRect(item, &client);
        EXPECT_LE(extent.cx + row.margin, client.right) << '"' << text << '"';
        EXPECT_LE(extent.cy, client.bottom) << '"' << text << '"';
    }
    // Grown to their text, the controls still keep clear of each other.
    for (int a = 1; a <= 10; ++a) {
        for (int b = a + 1; b <= 10; ++b) {
            RECT ra{}, rb{}, both{};
            ::GetWindowRect(Item(a), &ra);
            ::GetWindowRect(Item(b), &rb);
            EXPECT_FALSE(::IntersectRect(&both, &ra, &rb)) << a << " overlaps " << b;
        }
    }
}

TEST_F(MainWindow, TabsThroughTheControlsInTheirOrder) {
    std::vector<int> order;
    HWND at = Item(2);
    // Eight steps from the path entry. The statics 1, 6 and 10 are never tab stops, and the eighth
    // step must wrap back to 2.
    for (int i = 0; i < 8; ++i) {
        order.push_back(::GetDlgCtrlID(at));
        at = ::GetNextDlgTabItem(hwnd_, at, FALSE);
    }
    EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 5, 7, 8, 9, 2}));
}

TEST_F(MainWindow, EntriesStopTypingAtTheirLimits) {
    for (auto [control, limit] : {std::pair{2, 255}, std::pair{7, 100}}) {
        SCOPED_TRACE(control);
        EXPECT_EQ(::SendMessageA(Item(control), EM_GETLIMITTEXT, 0, 0), limit);
        // Twenty more characters are sent than the limit allows, and exactly `limit` of them must
        // remain.
        for (int i = 0; i < limit + 20; ++i) ::SendMessageA(Item(control), WM_CHAR, 'a', 1);
        EXPECT_EQ(window_->ControlText(control), std::string(limit, 'a'));
    }
}

TEST_F(MainWindow, AddDriverIsBoldAndTheNoticeElevenPointBold) {
    auto fontOf = [&](int control) {
        LOGFONTA font{};
        ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(Item(control), WM_GETFONT, 0, 0)),
                     sizeof font, &font);
        return font;
    };
    LOGFONTA dialog{};
    ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(hwnd_, WM_GETFONT, 0, 0)), sizeof dialog,
                 &dialog);
    EXPECT_STREQ(dialog.lfFaceName, "Segoe UI");
    EXPECT_EQ(dialog.lfWeight, FW_NORMAL);
    HDC dc = ::GetDC(nullptr);
    int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
    ::ReleaseDC(nullptr, dc);
    // A negative height asks for the character height in points scaled to the screen. At 96 dpi,
    // -MulDiv(9, 96, 72) gives -12.
    EXPECT_EQ(dialog.lfHeight, -::MulDiv(9, dpi, 72));

    EXPECT_EQ(fontOf(5).lfWeight, FW_BOLD);
    EXPECT_EQ(fontOf(5).lfHeight, dialog.lfHeight);
    EXPECT_STREQ(fontOf(5).lfFaceName, "Segoe UI");
    EXPECT_EQ(fontOf(10).lfWeight, FW_BOLD);
    // At 96 dpi this is -MulDiv(11, 96, 72) = -15, because MulDiv rounds 14.67 up.
    EXPECT_EQ(fontOf(10).lfHeight, -::MulDiv(11, dpi, 72));
    for (int control : {1, 2, 3, 4, 6, 7, 8, 9}) {
        SCOPED_TRACE(control);
        EXPECT_EQ(fontOf(control).lfWeight, FW_NORMAL);
        EXPECT_EQ(fontOf(control).lfHeight, dialog.lfHeight);
    }
}

TEST_F(MainWindow, ReleasesItsFontsAndIconWhenDestroyed) {
    auto bold = reinterpret_cast<HGDIOBJ>(::SendMessageA(Item(5), WM_GETFONT, 0, 0));
    auto notice = reinterpret_cast<HGDIOBJ>(::SendMessageA(Item(10), WM_GETFONT, 0, 0));
    auto icon = reinterpret_cast<HICON>(::SendMessageA(Item(3), BM_GETIMAGE, IMAGE_ICON, 0));
    ASSERT_EQ(::GetObjectType(bold), static_cast<DWORD>(OBJ_FONT));
    ASSERT_EQ(::GetObjectType(notice), static_cast<DWORD>(OBJ_FONT));
    ICONINFO info{};
    // GetIconInfo hands back bitmaps of the caller's own, which are deleted at once so that only
    // the icon itself is watched.
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);

    window_->Destroy();
    EXPECT_FALSE(::IsWindow(hwnd_));
    // A type of 0 means the handle no longer names a GDI object, so Destroy freed both fonts.
    EXPECT_EQ(::GetObjectType(bold), 0u);
    EXPECT_EQ(::GetObjectType(notice), 0u);
    EXPECT_FALSE(::GetIconInfo(icon, &info));
    // The second call runs with the handle already gone; the test only needs it to return.
    window_->Destroy();  // a second time is harmless
}

TEST_F(MainWindow, ControlTextAndCheckBoxAccess) {
    window_->SetControlText(2, "C:\\drivers\\c4otSDX.dll");
    EXPECT_EQ(window_->ControlText(2), "C:\\drivers\\c4otSDX.dll");
    EXPECT_FALSE(window_->IsChecked(8));
    window_->SetChecked(8, true);
    EXPECT_TRUE(window_->IsChecked(8));
    EXPECT_EQ(::IsDlgButtonChecked(hwnd_, 8), static_cast<UINT>(BST_CHECKED));
    window_->SetChecked(8, false);
    EXPECT_FALSE(window_->IsChecked(8));
}

TEST_F(MainWindow, ShowsWhenItsLoopRunsWithTheFocusPastThePrompt) {
    window_->SetFocus(1);  // a prompt: the focus goes on to the path entry
    HWND focusAtStart = nullptr;
    bool visible = false;
    ::PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    Run([&](int) {
        focusAtStart = ::GetFocus();
        visible = ::IsWindowVisible(hwnd_);
    });
    EXPECT_TRUE(visible);
    EXPECT_EQ(focusAtStart, Item(2));
}

TEST_F(MainWindow, SetFocusMovesToTheControlOrPastAPrompt) {
    std::vector<HWND> seen;
    ::PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    Run([&](int) {
        // Asking for the prompt 6 lands on its entry 7, as asking for 7 itself does. Asking for 2
        // shows that SetFocus moves to the control itself.
        window_->SetFocus(7);
        seen.push_back(::GetFocus());
        window_->SetFocus(6);
        seen.push_back(::GetFocus());
        window_->SetFocus(2);
        seen.push_back(::GetFocus());
    });
    EXPECT_EQ(seen, (std::vector<HWND>{Item(7), Item(7), Item(2)}));
}

TEST_F(MainWindow, ButtonsAndTheCheckBoxAreAccepted) {
    // All six clicks are queued before the loop starts. The check box is clicked twice, so it
    // reads checked at its first acceptance and unchecked at its second.
    for (int control : {3, 5, 9, 8, 8, 4}) Click(control);
    std::vector<bool> checked;
    EXPECT_EQ(Run([&](int control) {
                  if (control == 8) checked.push_back(window_->IsChecked(8));
              }),
              (std::vector<int>{3, 5, 9, 8, 8, 4}));
    EXPECT_EQ(checked, (std::vector<bool>{true, false}));
}

TEST_F(MainWindow, AnEntryIsAcceptedWhenLeftAfterAChange) {
    window_->SetFocus(2);
    Post(2, WM_CHAR, 'x', 1);
    Post(2, WM_KEYDOWN, VK_TAB, 0);  // leaves the entry: focus to the browse button
    Post(3, WM_KEYDOWN, VK_TAB, 0);  // nothing changed there
    Click(4);
    std::string atAccept;
    // Only the edited entry 2 and the closing button 4 are accepted. The entry is accepted when
    // focus leaves it, with its text already final.
    EXPECT_EQ(Run([&](int control) {
                  if (control == 2) atAccept = window_->ControlText(2);
              }),
              (std::vector<int>{2, 4}));
    EXPECT_EQ(atAccept, "x");
}

TEST_F(MainWindow, ChangedEntriesAreAcceptedBeforeAButtonActs) {
    UserText(7, "My Driver");
    UserText(2, "C:\\x.dll");
    Click(5);
    std::string nameAtPress;
    std::string pathAtPress;
    // The entries are accepted in control-number order, 2 before 7, even though 7 changed first,
    // and both before button 5 acts. The callback then clicks 4 to close the loop.
    EXPECT_EQ(Run([&](int control) {
                  if (control == 5) {
                      nameAtPress = window_->ControlText(7);
                      pathAtPress = window_->ControlText(2);
                  }
                  if (control == 5) Click(4);
              }),
              (std::vector<int>{2, 7, 5, 4}));
    EXPECT_EQ(nameAtPress, "My Driver");
    EXPECT_EQ(pathAtPress, "C:\\x.dll");
}

TEST_F(MainWindow, TheProgramsOwnTextIsNoChange) {
    // Text set through SetControlText must not later be accepted as a user's change when the loop
    // starts.
    window_->SetControlText(2, "shown by the program");
    window_->SetControlText(7, "TopSpeed ODBC Driver");
    Click(4);
    EXPECT_EQ(Run(), (std::vector<int>{4}));
}

TEST_F(MainWindow, EnterAndEscapeAreNoPressOfAnyControl) {
    window_->SetFocus(2);
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        Post(2, WM_KEYDOWN, key, 0);
        Post(2, WM_KEYUP, key, 0);
    }
    ::PostMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Item(IDCANCEL)));
    // IDCANCEL has the same number as the path entry 2. The posted command therefore checks that
    // the dialog's own cancel is not taken as acceptance of control 2.
    Click(4);
    EXPECT_EQ(Run(), (std::vector<int>{4}));
}

TEST_F(MainWindow, ClosingTheWindowOtherwiseActsAsCancel) {
    UserText(7, "kept");
    ::PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    // The changed name is still accepted first, and then the close is taken as a press of control
    // 4.
    EXPECT_EQ(Run(), (std::vector<int>{7, 4}));
}

TEST_F(MainWindow, NothingIsAcceptedOutsideTheLoop) {
    std::vector<int> accepted;
    UserText(2, "typed");
    Click(4);
    // Called directly, without Run's watchdog. The change made before the loop is accepted when
    // the loop starts, followed by the click.
    window_->RunEventLoop([&](int control) {
        accepted.push_back(control);
        if (control == IDC_CANCEL) window_->Close();
    });
    // After the loop: a change, a click and the lost focus reach nobody.
    UserText(7, "late");
    ::SendMessageA(Item(5), BM_CLICK, 0, 0);
    // Destroyed before the comparison, so the late change and click had their only chance to be
    // accepted while the window existed.
    window_->Destroy();
    EXPECT_EQ(accepted, (std::vector<int>{2, 4}));
}

// A window that is not the program's: a 14-point prompt that must keep
// left of its entry, an entry of 8 characters, a bold button that closes it
// and an icon button.
WindowDefinition AskDefinition() {
    // Only fields that the tests below read are set: a resizable frame, and IDC_ASK_DONE as the
    // closing control.
    WindowDefinition d;
    d.resource = IDD_ASK;
    d.caption = "Ask";
    d.width = 160;
    d.height = 40;
    d.attributes.resize = true;
    d.closeControl = IDC_ASK_DONE;
    // Per control: the prompt has a 14-point font and a size rule naming the entry beside it, the
    // entry has a limit of 8, the button is bold with a size rule, and the last button takes its
    // icon from IDI_ASK.
    d.controls = {
        {IDC_ASK_PROMPT, ControlKind::Prompt, "Thing's name:", "", 0, ControlFont{false, 14},
         SizeRule{true, true, IDC_ASK_ENTRY}, 0},
        {IDC_ASK_ENTRY, ControlKind::Entry, "", "name", 8, ControlFont{}, SizeRule{}, 0},
        {IDC_ASK_DONE, ControlKind::Button, "Done with it", "", 0, ControlFont{true, 0},
         SizeRule{true, true, 0}, 0},
        {IDC_ASK_PICK, ControlKind::Button, "", "", 0, ControlFont{}, SizeRule{}, IDI_ASK},
    };
    return d;
}

class AskWindow : public DialogWindowTest {
  protected:
    AskWindow() : DialogWindowTest(AskDefinition()) {}
};

TEST_F(AskWindow, TakesItsTextsFontsIconAndLimitFromItsDefinition) {
    char caption[100] = {};
    ::GetWindowTextA(hwnd_, caption, sizeof caption);
    EXPECT_STREQ(caption, "Ask");
    EXPECT_EQ(window_->ControlText(IDC_ASK_PROMPT), "Thing's name:");
    EXPECT_EQ(window_->ControlText(IDC_ASK_DONE), "Done with it");
    EXPECT_EQ(::SendMessageA(Item(IDC_ASK_ENTRY), EM_GETLIMITTEXT, 0, 0), 8);
    EXPECT_TRUE(window_->Attributes().resize);
    EXPECT_FALSE(window_->Attributes().doubleBorder);

    HDC dc = ::GetDC(nullptr);
    int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
    ::ReleaseDC(nullptr, dc);
    LOGFONTA dialog = FontOf(hwnd_);
    EXPECT_EQ(FontOf(Item(IDC_ASK_PROMPT)).lfHeight, -::MulDiv(14, dpi, 72));
    EXPECT_EQ(FontOf(Item(IDC_ASK_PROMPT)).lfWeight, FW_NORMAL);
    EXPECT_EQ(FontOf(Item(IDC_ASK_DONE)).lfHeight, dialog.lfHeight);
    EXPECT_EQ(FontOf(Item(IDC_ASK_DONE)).lfWeight, FW_BOLD);
    // The entry has no font of its own, so it must hold the dialog's font handle itself.
    EXPECT_EQ(::SendMessageA(Item(IDC_ASK_ENTRY), WM_GETFONT, 0, 0),
              ::SendMessageA(hwnd_, WM_GETFONT, 0, 0));
    EXPECT_NE(::SendMessageA(Item(IDC_ASK_PICK), BM_GETIMAGE, IMAGE_ICON, 0), 0);
}

TEST_F(AskWindow, SizesFollowTheTextsWhereItsDefinitionSays) {
    // The button grew to its text, which its layout had no room for.
    RECT done = Place(IDC_ASK_DONE);
    // The button must end up wider than 20 dialog units.
    EXPECT_GT(done.right - done.left, Pixels(0, 0, 20, 0).right);
    // The prompt grew into its entry and moved left to end 3 units before it.
    RECT prompt = Place(IDC_ASK_PROMPT);
    RECT entry = Place(IDC_ASK_ENTRY);
    // The prompt must start left of x 90 in dialog units, which shows it moved left.
    EXPECT_LT(prompt.left, Pixels(90, 0, 0, 0).left);
    EXPECT_EQ(prompt.right, entry.left - Pixels(0, 0, 3, 0).right);
    for (int control : {IDC_ASK_PROMPT, IDC_ASK_DONE}) {
        SCOPED_TRACE(control);
        HWND item = Item(control);
        std::string text = window_->ControlText(control);
        HDC dc = ::GetDC(item);
        HGDIOBJ old =
            ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(item, WM_GETFONT, 0, 0)));
        SIZE extent{};
        ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        ::SelectObject(dc, old);
        ::ReleaseDC(item, dc);
        RECT client{};
        ::GetClientRect(item, &client);
        EXPECT_LE(extent.cx, client.right);
        EXPECT_LE(extent.cy, client.bottom);
    }
    // The icon button keeps the size of its layout.
    RECT pick = Place(IDC_ASK_PICK);
    // 12 by 12 dialog units, converted into a pixel width and height.
    RECT size = Pixels(0, 0, 12, 12);
    EXPECT_EQ(pick.right - pick.left, size.right);
    EXPECT_EQ(pick.bottom - pick.top, size.bottom);
}

TEST_F(AskWindow, AcceptsItsOwnControlsAndClosesThroughItsOwnCloser) {
    UserText(IDC_ASK_ENTRY, "abc");
    Click(IDC_ASK_PICK);
    ::PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    // The posted close is taken as a press of the definition's own closing control, IDC_ASK_DONE,
    // so the loop ends there.
    EXPECT_EQ(Run(), (std::vector<int>{IDC_ASK_ENTRY, IDC_ASK_PICK, IDC_ASK_DONE}));
}

}  // namespace
}  // namespace tolvane::win32

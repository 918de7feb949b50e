#include "platform/win32/Win32DialogWindow.h"

#include <vector>

namespace tolvane::win32 {

namespace {

HFONT FontLike(HFONT base, const ControlFont& style) {
    LOGFONTA font{};
    if (base == nullptr || ::GetObjectA(base, sizeof font, &font) == 0) return nullptr;
    if (style.bold) font.lfWeight = FW_BOLD;
    if (style.points > 0) {
        HDC dc = ::GetDC(nullptr);
        font.lfHeight = -::MulDiv(style.points, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
        ::ReleaseDC(nullptr, dc);
    }
    return ::CreateFontIndirectA(&font);
}

SIZE TextExtent(HWND control) {
    SIZE extent{};
    int length = ::GetWindowTextLengthA(control);
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    ::GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
    HDC dc = ::GetDC(control);
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0)));
    ::GetTextExtentPoint32A(dc, text.data(), length, &extent);
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    extent.cy = metrics.tmHeight;
    return extent;
}

// Controls whose width or height the definition leaves to their text get
// the size that their text needs in the font they really have, which on
// another system may be wider than the one the layout was drawn with.
void NaturalSize(HWND dialog, int control, bool width, bool height) {
    HWND item = ::GetDlgItem(dialog, control);
    if (item == nullptr || !(width || height)) return;
    RECT units{0, 0, 4, 8};
    ::MapDialogRect(dialog, &units);
    const int baseX = units.right;
    const int baseY = units.bottom;
    char klass[16] = {};
    ::GetClassNameA(item, klass, sizeof klass);
    LONG style = ::GetWindowLongA(item, GWL_STYLE);
    SIZE text = TextExtent(item);
    int cx = text.cx;
    int cy = text.cy;
    if (::lstrcmpiA(klass, "Button") == 0) {
        if ((style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
            // The box, the gap after it, and the text.
            cx += ::GetSystemMetrics(SM_CXMENUCHECK) + ::MulDiv(2, baseX, 4);
            cy = ::MulDiv(10, baseY, 8);
        } else {
            cx += 2 * ::MulDiv(4, baseX, 4);
            cy = ::MulDiv(14, baseY, 8);
        }
    }
    RECT r{};
    ::GetWindowRect(item, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(item, nullptr, 0, 0, width ? cx : r.right - r.left,
                   height ? cy : r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A right-aligned prompt that has grown into the entry it names moves left
// instead, so that its text ends a little before the entry, as it was laid out.
void KeepLeftOf(HWND dialog, int prompt, int entry) {
    HWND item = ::GetDlgItem(dialog, prompt);
    HWND next = ::GetDlgItem(dialog, entry);
    if (item == nullptr || next == nullptr) return;
    RECT units{0, 0, 3, 0};
    ::MapDialogRect(dialog, &units);
    RECT r{};
    RECT n{};
    ::GetWindowRect(item, &r);
    ::GetWindowRect(next, &n);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&n), 2);
    int limit = n.left - units.right;
    if (r.right <= limit) return;
    int left = limit - (r.right - r.left);
    ::SetWindowPos(item, nullptr, left > 0 ? left : 0, r.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

Win32DialogWindow::Win32DialogWindow(HINSTANCE instance, const WindowDefinition& definition,
                                     std::shared_ptr<HWND> owner)
    : instance_(instance), definition_(definition), owner_(std::move(owner)) {}

Win32DialogWindow::~Win32DialogWindow() { Destroy(); }

bool Win32DialogWindow::Open() {
    if (hwnd_ != nullptr) return true;
    // The resource has no WS_VISIBLE: the window shows when its loop starts,
    // after the controller has placed it and filled the form.
    HWND hwnd = ::CreateDialogParamA(instance_, MAKEINTRESOURCEA(definition_.resource), nullptr,
                                     &Procedure, reinterpret_cast<LPARAM>(this));
    if (hwnd == nullptr) return false;
    hwnd_ = hwnd;
    if (owner_) *owner_ = hwnd_;
    return true;
}

Handle Win32DialogWindow::GetHandle() const {
    return static_cast<Handle>(reinterpret_cast<INT_PTR>(hwnd_));
}

const WindowAttributes& Win32DialogWindow::Attributes() const { return definition_.attributes; }

std::int32_t Win32DialogWindow::BaseUnitX() const {
    RECT r{0, 0, 4, 8};
    return hwnd_ != nullptr && ::MapDialogRect(hwnd_, &r) ? r.right : 0;
}

std::int32_t Win32DialogWindow::BaseUnitY() const {
    RECT r{0, 0, 4, 8};
    return hwnd_ != nullptr && ::MapDialogRect(hwnd_, &r) ? r.bottom : 0;
}

void Win32DialogWindow::RunEventLoop(const std::function<void(int control)>& accepted) {
    if (hwnd_ == nullptr) return;
    accepted_ = accepted;
    closing_ = false;
    running_ = true;
    ::ShowWindow(hwnd_, SW_SHOW);
    ::SetForegroundWindow(hwnd_);
    if (pendingFocus_ != nullptr) {
        MoveFocus(pendingFocus_);
        pendingFocus_ = nullptr;
    }
    MSG msg;
    while (!closing_) {
        BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // Leave WM_QUIT for whoever runs the outer loop.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0) break;
        if (!::IsDialogMessageA(hwnd_, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    running_ = false;
    accepted_ = nullptr;
}

void Win32DialogWindow::Close() {
    closing_ = true;
    if (hwnd_ != nullptr) ::PostMessageA(hwnd_, WM_NULL, 0, 0);  // wakes the loop
}

void Win32DialogWindow::Destroy() {
    running_ = false;
    if (hwnd_ != nullptr) {
        HWND hwnd = hwnd_;
        hwnd_ = nullptr;
        ::DestroyWindow(hwnd);
        if (owner_ && *owner_ == hwnd) *owner_ = nullptr;
    }
    // The controls are gone, so nothing uses the fonts and the icons any more.
    for (const MadeFont& f : fonts_) ::DeleteObject(f.handle);
    for (HICON icon : icons_) ::DestroyIcon(icon);
    fonts_.clear();
    icons_.clear();
    changed_.clear();
}

std::string Win32DialogWindow::ControlText(int control) const {
    HWND item = hwnd_ != nullptr ? ::GetDlgItem(hwnd_, control) : nullptr;
    if (item == nullptr) return std::string();
    int length = ::GetWindowTextLengthA(item);
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    int got = ::GetWindowTextA(item, buffer.data(), static_cast<int>(buffer.size()));
    return std::string(buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
}

void Win32DialogWindow::SetControlText(int control, const std::string& text) {
    if (hwnd_ == nullptr) return;
    // The program's own display refresh is no change by the user.
    settingText_ = true;
    ::SetDlgItemTextA(hwnd_, control, text.c_str());
    settingText_ = false;
    changed_.erase(control);
}

bool Win32DialogWindow::IsChecked(int control) const {
    return hwnd_ != nullptr && ::IsDlgButtonChecked(hwnd_, control) == BST_CHECKED;
}

void Win32DialogWindow::SetChecked(int control, bool on) {
    if (hwnd_ != nullptr) ::CheckDlgButton(hwnd_, control, on ? BST_CHECKED : BST_UNCHECKED);
}

void Win32DialogWindow::SetFocus(int control) {
    HWND item = hwnd_ != nullptr ? ::GetDlgItem(hwnd_, control) : nullptr;
    if (item == nullptr) return;
    // A prompt takes no focus: it goes on to the next control that does.
    if ((::GetWindowLongA(item, GWL_STYLE) & WS_TABSTOP) == 0) {
        HWND next = ::GetNextDlgTabItem(hwnd_, item, FALSE);
        if (next != nullptr) item = next;
    }
    if (::IsWindowVisible(hwnd_)) {
        MoveFocus(item);
    } else {
        pendingFocus_ = item;  // a hidden window would lose it when shown
    }
}

void Win32DialogWindow::MoveFocus(HWND control) {
    ::SendMessageA(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

INT_PTR CALLBACK Win32DialogWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<Win32DialogWindow*>(lParam);
        ::SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        self->Initialise(hwnd);
        return FALSE;  // the focus is placed by SetFocus once the window shows
    }
    auto* self = reinterpret_cast<Win32DialogWindow*>(::GetWindowLongPtrA(hwnd, DWLP_USER));
    if (self == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND:
            return self->Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam))
                       ? TRUE
                       : FALSE;
        case WM_CLOSE:
            // Alt+F4 or the task bar: acts as the definition's closing
            // control, so the window closes the same way however it goes.
            self->CommitEntries();
            if (self->definition_.closeControl != 0) self->Accept(self->definition_.closeControl);
            return TRUE;
        default:
            return FALSE;
    }
}

void Win32DialogWindow::Initialise(HWND hwnd) {
    hwnd_ = hwnd;
    // The texts first: the natural sizes are those of the texts shown.
    if (!definition_.caption.empty()) ::SetWindowTextA(hwnd, definition_.caption.c_str());
    for (const ControlDefinition& c : definition_.controls) {
        HWND item = ::GetDlgItem(hwnd, c.number);
        if (item == nullptr) continue;
        if (c.kind == ControlKind::Entry) {
            if (c.typingLimit > 0) {
                ::SendMessageA(item, EM_LIMITTEXT, static_cast<WPARAM>(c.typingLimit), 0);
            }
        } else {
            ::SetWindowTextA(item, c.text.c_str());
        }
        if (HFONT font = Font(c.font)) {
            ::SendMessageA(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
        if (c.icon != 0 && (c.kind == ControlKind::Button || c.kind == ControlKind::CheckBox)) {
            auto icon = static_cast<HICON>(
                ::LoadImageA(instance_, MAKEINTRESOURCEA(c.icon), IMAGE_ICON, 16, 16, 0));
            if (icon != nullptr) {
                icons_.push_back(icon);
                ::SendMessageA(item, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
            }
        }
    }
    for (const ControlDefinition& c : definition_.controls) {
        NaturalSize(hwnd, c.number, c.size.naturalWidth, c.size.naturalHeight);
    }
    // Once every control has its size, prompts that grew keep clear of their entries.
    for (const ControlDefinition& c : definition_.controls) {
        if (c.size.keepLeftOf != 0) KeepLeftOf(hwnd, c.number, c.size.keepLeftOf);
    }
}

// The dialog font as the control asks for it; null for the dialog font itself.
// One font for each style, shared by the controls that use it.
HFONT Win32DialogWindow::Font(const ControlFont& style) {
    if (!style.bold && style.points == 0) return nullptr;
    for (const MadeFont& f : fonts_) {
        if (f.font.bold == style.bold && f.font.points == style.points) return f.handle;
    }
    auto base = reinterpret_cast<HFONT>(::SendMessageA(hwnd_, WM_GETFONT, 0, 0));
    HFONT made = FontLike(base, style);
    if (made != nullptr) fonts_.push_back(MadeFont{style, made});
    return made;
}

bool Win32DialogWindow::Command(int control, int code, HWND from) {
    // Only the controls' own notifications count: the dialog manager's
    // IDOK and IDCANCEL for Enter and Escape come with a button's code under
    // the numbers 1 and 2, which may be those of controls, and are no press
    // of anything.
    if (from == nullptr || from != ::GetDlgItem(hwnd_, control)) return false;
    const ControlDefinition* c = definition_.Find(control);
    if (c == nullptr) return false;
    if (c->kind == ControlKind::Entry) {
        if (code == EN_CHANGE && !settingText_) {
            changed_.insert(control);
        } else if (code == EN_KILLFOCUS && changed_.erase(control) > 0) {
            Accept(control);
        }
        return true;
    }
    if ((c->kind == ControlKind::Button || c->kind == ControlKind::CheckBox) &&
        code == BN_CLICKED) {
        // An entry's text reaches its field before any button acts on it.
        CommitEntries();
        Accept(control);
        return true;
    }
    return false;
}

void Win32DialogWindow::CommitEntries() {
    // In window order, as the user would have left them.
    for (const ControlDefinition& c : definition_.controls) {
        if (changed_.erase(c.number) > 0) Accept(c.number);
    }
}

void Win32DialogWindow::Accept(int control) {
    if (running_ && accepted_) accepted_(control);
}

}  // namespace tolvane::win32

// A dialog window described as data. The dialog resource lays the window
// out (positions, styles); the definition says what the window does with
// each control beyond that: what it shows, which field it edits, how much
// can be typed into it, its font, and which of its sizes follow its text.
// The platform's dialog windows read any such definition; the program that
// owns the window writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Window.h"

namespace tolvane {

enum class ControlKind {
    Prompt,    // a line of text; takes no focus
    Entry,     // edits a text field; accepted when left after a change
    Button,    // accepted when pressed
    CheckBox,  // edits a flag; accepted when toggled
};

// The dialog font's face, made bold or given a size of its own.
struct ControlFont {
    bool bold = false;
    std::int32_t points = 0;  // 0: the dialog font's size
};

// Which of a control's sizes follow its text rather than the layout. Text
// drawn on another system may need more room than the layout gave it.
struct SizeRule {
    bool naturalWidth = false;
    bool naturalHeight = false;
    // A right-aligned prompt that grows into this control (its entry) moves
    // left instead, ending a little before it; 0 for none.
    int keepLeftOf = 0;
};

struct ControlDefinition {
    int number = 0;  // the control's id in the dialog resource
    ControlKind kind = ControlKind::Prompt;
    std::string text;             // what it shows; an entry shows its field instead
    std::string field;            // the field an entry or check box edits; empty for none
    std::size_t typingLimit = 0;  // entries: characters the user can type; 0 for no limit
    ControlFont font;
    SizeRule size;
    int icon = 0;  // buttons: an icon resource shown on the button; 0 for none
};

struct WindowDefinition {
    int resource = 0;  // the dialog resource that lays the window out
    std::string caption;
    std::int32_t width = 0;  // the client area in dialog units, as the resource has it
    std::int32_t height = 0;
    WindowAttributes attributes;
    // Closing the window from the system (Alt+F4, the task bar) acts as a
    // press of this control; 0 for none.
    int closeControl = 0;
    std::vector<ControlDefinition> controls;  // in window order, which is the tab order

    // The control with this number, or null.
    const ControlDefinition* Find(int number) const {
        for (const ControlDefinition& c : controls) {
            if (c.number == number) return &c;
        }
        return nullptr;
    }
};

}  // namespace tolvane

// Resource numbers of a small window that is not the program's: the dialog
// window tests open it beside the main window. Plain numbers, for the .rc
// and the test alike.
#pragma once

#define IDD_ASK 200
#define IDI_ASK 201

#define IDC_ASK_PROMPT 21
#define IDC_ASK_ENTRY 22
#define IDC_ASK_DONE 23
#define IDC_ASK_PICK 24

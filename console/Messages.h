// The sentences of the doctor's findings: what is wrong, and what to do,
// built from a finding's code and facts. Both printers use them (the plain
// lines and the JSON `message` fields carry the same words); names are put
// in as stored, and the plain printer escapes each line where it writes it.
#pragma once

#include <string>

#include "odbc/Doctor.h"

namespace tolvane::console {

// One or two sentences: what is wrong, and what to do.
std::string FindingMessage(const DoctorFinding& finding);

// What a program is and how it runs here, or why it cannot be read or run.
std::string ProgramDescription(const ProgramFacts& program);

// The driver manager's message, as the program shows it; empty when it connects.
std::string OutlookText(const Outlook& outlook);

// What to do about what the program will see; empty when it connects.
std::string OutlookAdvice(const Outlook& outlook);

// dll-signature-invalid: the Driver (or Setup) DLL at `path` no longer
// matches its signature.
std::string SignatureInvalidMessage(const std::string& path, const SignatureFacts& signature,
                                    bool setup);

}  // namespace tolvane::console

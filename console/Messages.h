// The sentences of the doctor's findings: what is wrong, and what to do,
// built from a finding's code and facts. Both printers use them (the plain
// lines and the JSON `message` fields carry the same words); names are put
// in as stored, and the plain printer escapes each line where it writes it.
#pragma once

#include <string>

#include "console/Findings.h"
#include "odbc/Access.h"
#include "odbc/Doctor.h"

namespace tolvane::console {

// Why the PE reader could not read a file's tables: "the import table runs
// past the end of the image", "the imports from X.dll: a name longer than
// 512 bytes" ...
std::string PeReasonText(const PeReason& reason);

// One or two sentences: what is wrong, and what to do.
std::string FindingMessage(const DoctorFinding& finding);

// How a program is built: "x86", "x64", "arm64", ".NET Any CPU", ".NET Any
// CPU, 32-bit preferred", ".NET 32-bit required", ".NET x64", "machine 0x...".
std::string BuildText(const ProgramFacts& program);
// Who can replace the driver's files, or where endpoint security flags it:
// what, who, which right, and the command that mends it.
std::string AccessMessage(const AccessFinding& finding);

// What a program is and how it runs here, or why it cannot be read or run.
std::string ProgramDescription(const ProgramFacts& program);

// The driver manager's message, as the program shows it; empty when it connects.
std::string OutlookText(const Outlook& outlook);

// What to do about what the program will see; empty when it connects.
std::string OutlookAdvice(const Outlook& outlook);

// "connects." or "will see: IM003 [...]. What to do: ...".
std::string OutlookLine(const Outlook& outlook);

// "Sales (system, 32-bit view)" or "Sales (user)", the name as stored.
std::string SourceText(const DataSource& source);

// "A 32-bit program using Sales (user) connects." or "A 64-bit program will see: ...".
std::string ReaderLine(const Reader& reader);

// The sentences of one of check's problems or warnings.
std::string ProblemMessage(const Problem& problem);
// dll-signature-invalid: the Driver (or Setup) DLL at `path` no longer
// matches its signature.
std::string SignatureInvalidMessage(const std::string& path, const SignatureFacts& signature,
                                    bool setup);

}  // namespace tolvane::console

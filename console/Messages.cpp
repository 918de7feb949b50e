#include "console/Messages.h"

#include "base/Hex.h"
#include "base/Machine.h"
#include "base/Text.h"
#include "console/Commands.h"
#include "console/DataSources.h"
#include "odbc/DriverValues.h"
#include "odbc/PeImage.h"
#include "odbc/ProblemCodes.h"
#include "odbc/StatusText.h"

namespace tolvane::console {

namespace {

std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ViewMachine(std::uint16_t machine) { return machine == kMachineX64 ? "x64" : "x86"; }

std::string Bits(std::uint16_t machine) { return machine == kMachineX64 ? "64-bit" : "32-bit"; }

std::string MachineLabel(std::uint16_t machine) {
    const char* name = machine::Name(machine);
    return name != nullptr ? name : "machine 0x" + text::Hex(machine, 4);
}

// "an x64 program", "a machine 0x01C4 program": the article the label is said with.
std::string AProgram(std::uint16_t machine) {
    const std::string label = MachineLabel(machine);
    return (machine::Name(machine) != nullptr ? "an " : "a ") + label + " program";
}

// "an empty file", "built for arm64", "an x64 program, not a DLL" ...
std::string WhatItIs(const FileShape& shape) {
    if (!shape.pe) {
        if (shape.notPe == "empty") return "an empty file";
        if (shape.notPe == "text") return "a text file";
        if (shape.notPe == "ne-dll") return "a 16-bit DLL";
        return "not a Windows executable file";
    }
    const std::string machine = MachineLabel(shape.machine);
    return shape.dll ? "built for " + machine : AProgram(shape.machine) + ", not a DLL";
}

// "is built for x64, not an x86 DLL", "is an x64 program, not a DLL": what a
// file that the view's machine cannot load is, said once.
std::string IsNotOf(const FileShape& shape, std::uint16_t viewMachine) {
    if (!shape.pe && shape.notPe == "ne-dll") {
        return "is a 16-bit DLL, which no 32-bit or 64-bit program can load";
    }
    if (shape.pe && !shape.dll) return "is " + WhatItIs(shape);
    return "is " + WhatItIs(shape) + ", not an " + ViewMachine(viewMachine) + " DLL";
}

// The redistributable that brings a missing run-time DLL, as a sentence
// that follows another; empty when the DLL belongs to no run time.
std::string RuntimeAdvice(const std::string& runtime, std::uint16_t machine) {
    const std::string arch = ViewMachine(machine);
    if (runtime.empty()) return "";
    if (runtime == "debug") {
        return " It belongs to a debug build of the Visual C++ run time, which no redistributable "
               "installs: the DLL that imports it was built for debugging, and needs its release "
               "build.";
    }
    if (runtime == "old") {
        return " It is part of an old Visual C++ run time: install the redistributable that the "
               "driver's vendor names, for " +
               arch + ".";
    }
    return " It is part of the Visual C++ run time: install the Microsoft Visual C++ " + runtime +
           " Redistributable (" + arch + ").";
}

std::string FunctionMessage(const DoctorFinding& f, const std::string& why, bool article = true) {
    const std::string what =
        f.byOrdinal ? (article ? "the function with ordinal " : "function with ordinal ") +
                          f.function.substr(1)
                    : f.function;
    const std::string file = FileName(f.path);
    if (!f.apiSets.empty() && f.forwardedBy.empty()) {
        // The host of an API set comes with Windows, not with the driver.
        const bool ucrt = text::Upper(file) == "UCRTBASE.DLL";
        return f.ChainText() + ": " + file + " (" + f.path + ") " + why + " " + what + ", which " +
               f.importer + " imports through the API set " + f.apiSets.front() + ". " + file +
               " is Windows' own and older than the driver needs: " +
               (ucrt ? "update the Universal C Runtime (Windows Update, or the Microsoft Visual "
                       "C++ 2015-2022 Redistributable (" +
                           ViewMachine(f.viewMachine) + "))."
                     : "the driver needs a newer Windows.");
    }
    return f.ChainText() + ": " + file + " (" + f.path + ") " + why + " " + what +
           (f.forwardedBy.empty()
                ? ", which " + f.importer + " imports"
                : ", to which " + f.forwardedBy + " forwards " + f.forwardedName) +
           ". It is another version of " + file +
           " than the one the driver was built with: install the version the driver's vendor "
           "ships with it.";
}

std::string PeReasonWords(const PeReason& r) {
    const std::string n = std::to_string(r.number);
    auto hex = [](std::uint64_t v) { return "0x" + text::Hex(v); };
    switch (r.kind) {
        case PeReason::Kind::None:
            return std::string();
        case PeReason::Kind::FileUnreadable:
            return "the file cannot be read";
        case PeReason::Kind::NotPe:
            return "not a PE image";
        case PeReason::Kind::OverBudget:
            return "its tables lie more than " + n + " MB into the file";
        case PeReason::Kind::OptionalHeaderShort:
            return "the optional header is missing or cut short";
        case PeReason::Kind::OptionalHeaderUnknown:
            return "an optional header of unknown kind 0x" + text::Hex(r.number) + " or cut short";
        case PeReason::Kind::TooManySections:
            return "more than " + n + " sections";
        case PeReason::Kind::SectionTablePastEnd:
            return "the section table runs past the end of the file";
        case PeReason::Kind::ImportTablePastEnd:
            return "the import table runs past the end of the image";
        case PeReason::Kind::TooManyImports:
            return "more than " + n + " imports";
        case PeReason::Kind::DelayTablePastEnd:
            return "the delay-load table runs past the end of the image";
        case PeReason::Kind::DelayAddressOutside:
            return "the delay-load table names an address outside the image";
        case PeReason::Kind::ExportTableOutside:
            return "the export table lies outside the image";
        case PeReason::Kind::TooManyExports:
            return "more than " + n + " exports";
        case PeReason::Kind::ExportListsPastEnd:
            return "the export table's lists run past the end of the image";
        case PeReason::Kind::ExportNamePastFunctions:
            return "an export name points past the list of functions";
        case PeReason::Kind::NameTooLong:
            return "a name longer than " + n + " bytes";
        case PeReason::Kind::NamePastEnd:
            return "a name at 0x" + text::Hex(r.number) + " runs past the end of the image";
        case PeReason::Kind::FunctionListPastEnd:
            return "a list of imported functions runs past the end of the image";
        case PeReason::Kind::FunctionAddressOutside:
            return "an imported function's address lies outside the image";
        case PeReason::Kind::FunctionNameOutside:
            return "an imported function's name lies outside the image";
        case PeReason::Kind::FunctionNameEmpty:
            return "an imported function with an empty name";
        case PeReason::Kind::HeadersShortOfSections:
            return "its header size " + hex(r.number) +
                   " leaves out part of the section table, which ends at " + hex(r.bound);
        case PeReason::Kind::HeadersPastImage:
            return "its header size " + hex(r.number) + " is larger than its SizeOfImage " +
                   hex(r.bound);
        case PeReason::Kind::HeadersOverSection:
            return "its header size " + hex(r.number) + " overlaps section \"" + r.section +
                   "\" at " + hex(r.bound);
        case PeReason::Kind::SectionPastImage:
            return "section \"" + r.section + "\" ends at " + hex(r.number) +
                   ", past its SizeOfImage " + hex(r.bound);
        case PeReason::Kind::SectionPastFile:
            return "the raw data of section \"" + r.section +
                   "\" runs past the end of the file, to " + hex(r.number) + " of its " +
                   hex(r.bound) + " bytes";
    }
    return std::string();
}

const char kSetupNotFound[] =
    ": the ODBC administrator will say that the driver's setup routines could not be found.";

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return out;
}

std::string Sentences(const DoctorFinding& f) {
    const std::string culprit = f.chain.empty() ? std::string() : f.chain.back();
    switch (f.kind) {
        case FindingKind::Unreadable:
            return f.ChainText() + ": " + f.path + " cannot be read (system error " +
                   std::to_string(f.systemError) + ").";
        case FindingKind::NotOfMachine:
            return f.ChainText() + ": " + f.path + " " + IsNotOf(f.shape, f.viewMachine) +
                   (f.shape.notPe == "ne-dll"
                        ? std::string()
                        : ", so a " + Bits(f.viewMachine) + " program cannot load it") +
                   ". Put the " + ViewMachine(f.viewMachine) + " build of " + FileName(f.path) +
                   " there, or remove it so that the loader finds the right one further on.";
        case FindingKind::Damaged:
            return f.ChainText() + ": " + f.path + " cannot be read: " + PeReasonText(f.reason) +
                   ".";
        case FindingKind::DelayTableDamaged:
            return f.ChainText() +
                   ": its delay-load table cannot be read: " + PeReasonText(f.reason) + ".";
        case FindingKind::FunctionAbsent:
            return FunctionMessage(f, "has no", false);
        case FindingKind::ForwardLoop:
            return FunctionMessage(f, "forwards in a loop and never reaches");
        case FindingKind::ForwarderNoTarget:
            return FunctionMessage(
                f, "has a forwarder \"" + f.forwarder + "\" that names no DLL and function for");
        case FindingKind::ForwarderNoOrdinal:
            return FunctionMessage(f,
                                   "has a forwarder \"" + f.forwarder + "\" with no ordinal for");
        case FindingKind::ForwardedMissing:
            return f.ChainText() + ": " + culprit + " is missing; " + f.forwardedBy + " forwards " +
                   f.forwardedName + " to it. It is in none of the folders the loader searches." +
                   RuntimeAdvice(f.runtime, f.viewMachine);
        case FindingKind::Missing:
            if (!f.assembly.empty()) {
                return f.ChainText() + ": " + culprit +
                       " is missing: it is a side-by-side assembly's, in no " + f.assembly +
                       " folder of " + f.windowsFolder +
                       "\\WinSxS and in none of the folders "
                       "the loader searches." +
                       RuntimeAdvice(f.runtime, f.viewMachine);
            }
            if (!f.apiSets.empty()) {
                return f.ChainText() + ": " + culprit + ", which hosts the API set " +
                       f.apiSets.front() + ", is missing from " + f.systemFolder + ".";
            }
            return f.ChainText() + ": " + culprit +
                   " is missing: it is in none of the folders the loader searches (" +
                   (f.ownFolder.empty() ? "" : "the DLL's own folder " + f.ownFolder + ", ") +
                   f.systemFolder + ", " + f.windowsFolder + "\\System, " + f.windowsFolder +
                   ", the machine's PATH and the user's PATH)." +
                   (text::Upper(culprit) == "UCRTBASE.DLL"
                        ? " It is the Universal C Runtime: install the Microsoft Visual C++ "
                          "2015-2022 Redistributable (" +
                              ViewMachine(f.viewMachine) + "), which brings it."
                        : RuntimeAdvice(f.runtime, f.viewMachine));
        case FindingKind::NoUcrt:
            return f.ChainText() + ": " + (f.apiSets.empty() ? culprit : Listed(f.apiSets)) +
                   (f.apiSets.size() > 1 ? " need" : " needs") +
                   " the Universal C Runtime (ucrtbase.dll in " + f.systemFolder +
                   "), which is missing: install the Microsoft Visual C++ 2015-2022 "
                   "Redistributable (" +
                   ViewMachine(f.viewMachine) +
                   "), which brings it, or Windows' update for the Universal C Runtime.";
        case FindingKind::SetupNotThere:
            return "The Setup DLL " + f.path + " does not exist (system error " +
                   std::to_string(f.systemError) + ")" + kSetupNotFound;
        case FindingKind::SetupFolder:
            return "The Setup DLL " + f.path + " is a folder" + kSetupNotFound;
        case FindingKind::SetupUnreadable:
            return "The Setup DLL " + f.path + " cannot be read (system error " +
                   std::to_string(f.systemError) + ")" + kSetupNotFound;
        case FindingKind::SetupNotOfMachine:
            return "The Setup DLL " + f.path + " " + IsNotOf(f.shape, f.viewMachine) +
                   kSetupNotFound;
        case FindingKind::NoEntryPoints:
            return f.setupRole
                       ? FileName(f.path) +
                             " exports neither ConfigDSN nor ConfigDSNW: the ODBC administrator "
                             "will say that the driver's setup routines could not be found. "
                             "Register the driver's own setup DLL."
                       : FileName(f.path) +
                             " exports neither SQLDriverConnect nor SQLConnect (nor their A or "
                             "W forms): it is not an ODBC driver. Register the driver's own DLL.";
        case FindingKind::PathTooLong:
            return "The " + std::string(f.setupRole ? "Setup" : "Driver") + " path " + f.path +
                   " is " + std::to_string(text::Utf16Length(f.path)) +
                   " characters long: programs that are not long-path aware get system error 206 "
                   "loading it. Install the driver in a folder with a shorter path.";
        case FindingKind::SharedSetupNoConfig:
            return FileName(f.path) +
                   " is also the Setup DLL, and exports neither ConfigDSN nor "
                   "ConfigDSNW" +
                   kSetupNotFound;
        case FindingKind::ApiSetNoHost:
            return f.ChainText() + ": the API set " + culprit +
                   " has no host DLL on this Windows (its API set schema maps it to none), so "
                   "the loader cannot find it.";
        case FindingKind::UserPathOnly:
            return f.ChainText() + ": " + f.path +
                   " is found only through the user's PATH: programs the user starts load it, "
                   "but services and programs run as SYSTEM do not see that PATH and fail with "
                   "error 126. Put it in the driver's folder, or its folder on the machine's "
                   "PATH.";
    }
    return f.code;
}

}  // namespace

std::string PeReasonText(const PeReason& r) {
    const std::string words = PeReasonWords(r);
    switch (r.part) {
        case PeReason::Part::File:
            break;
        case PeReason::Part::ImportTable:
            return "the import table: " + words;
        case PeReason::Part::ImportsFrom:
            return "the imports from " + r.dll + ": " + words;
        case PeReason::Part::DelayTable:
            return "the delay-load table: " + words;
        case PeReason::Part::DelayedImportsFrom:
            return "the delayed imports from " + r.dll + ": " + words;
        case PeReason::Part::ExportTable:
            return "the export table: " + words;
    }
    return words;
}

std::string FindingMessage(const DoctorFinding& f) {
    std::string message = Sentences(f);
    // The delay-load table's own damage is no delay-loaded DLL.
    if (f.delayed && f.kind != FindingKind::DelayTableDamaged) {
        message += " It is delay-loaded: the driver fails only when it first calls it.";
    }
    if (f.code == kSetupNotOdbc && f.kind == FindingKind::Damaged) {
        message += std::string(" It is the Setup DLL") + kSetupNotFound;
    }
    if (f.code == kSetupDependencyMissing) {
        message +=
            " The Setup DLL needs it: the ODBC administrator cannot configure the driver's data "
            "sources, while programs that connect never load the Setup DLL.";
    }
    if (f.userPath && f.kind != FindingKind::UserPathOnly) {
        message +=
            " It was found through the user's PATH, which services and programs run as "
            "SYSTEM do not see.";
    }
    return message;
}

std::string DllMessage(const DllVerdict& v) {
    if (v.code == nullptr) return std::string();
    const std::string code = v.code;
    if (code == kDllPathRelative) {
        return "The DLL path \"" + v.path +
               "\" is not absolute: the driver manager looks for it from the folder of each "
               "program that loads it.";
    }
    if (code == kDllMissing) return "The DLL " + v.path + " does not exist.";
    if (code == kDllIsFolder) return v.path + " is a folder, not a DLL.";
    if (code == kDllUnreadable) {
        if (!v.mapFault.empty()) {
            return v.path + " is damaged: " + PeReasonText(v.mapFault) +
                   ". The loader refuses to map it, so no program can load it.";
        }
        return v.exists ? v.path + " cannot be read: " + StatusText(v.status)
                        : "The DLL " + v.path + " cannot be reached: " + StatusText(v.status);
    }
    // dll-not-x86 or dll-not-x64: another machine's image, no image, or a program.
    const bool x64 = v.view == RegView::Bits64;
    if (!v.pe && v.neDll) {
        return v.path + " is a 16-bit DLL, which no 32-bit or 64-bit program can load.";
    }
    if (!v.pe) return v.path + " is not a Windows DLL.";
    if (v.imageMachine != (x64 ? kMachineX64 : kMachineX86)) {
        return v.path + " is built for " + MachineName(v.imageMachine) +
               (x64 ? ", not x64: the 64-bit driver manager cannot load it."
                    : ", not x86: the 32-bit driver manager cannot load it.");
    }
    return v.path + " is a program, not a DLL.";
}

std::string BuildText(const ProgramFacts& p) {
    switch (p.build) {
        case ProgramFacts::Build::DotNetAnyCpu:
            return ".NET Any CPU";
        case ProgramFacts::Build::DotNet32BitRequired:
            return ".NET 32-bit required";
        case ProgramFacts::Build::DotNetAnyCpu32BitPreferred:
            return ".NET Any CPU, 32-bit preferred";
        case ProgramFacts::Build::DotNetPreferredNotRequired:
            return ".NET with 32-bit preferred but not required";
        case ProgramFacts::Build::Native:
            break;
    }
    return (p.dotnet ? ".NET " : "") + MachineLabel(p.machine);
}

std::string ProgramDescription(const ProgramFacts& p) {
    if (!p.readable)
        return p.path + " cannot be read (system error " + std::to_string(p.status) + ").";
    if (!p.understood) {
        return p.path + " " +
               (p.pe ? "cannot be read: " + PeReasonText(p.reason)
                     : "is " + WhatItIs(p.shape) + ", not a program") +
               ".";
    }
    if (p.runs) {
        const std::string bits = std::to_string(p.bits);
        return p.path + " (" + BuildText(p) + ") runs as a " + bits +
               "-bit process here: its driver manager reads the " + bits + "-bit registry view.";
    }
    std::string why;
    switch (p.refusal) {
        case ProgramFacts::Refusal::PreferredNotRequired:
            why =
                "the .NET runtime refuses an image whose flags prefer 32-bit without requiring it";
            break;
        case ProgramFacts::Refusal::OtherMachine:
            why = "it is not built for x86 or x64";
            break;
        case ProgramFacts::Refusal::SixtyFourBitOn32:
        case ProgramFacts::Refusal::None:
            why = "it is a 64-bit program and this Windows is 32-bit: it cannot run here at all";
            break;
    }
    return p.path + " (" + BuildText(p) + ") cannot run here: " + why + ".";
}

std::string OutlookText(const Outlook& o) {
    const std::string dm = "[Microsoft][ODBC Driver Manager] ";
    switch (o.stop) {
        case Outlook::Stop::None:
            return std::string();
        case Outlook::Stop::CannotRun:
            return "The program cannot run on this Windows.";
        case Outlook::Stop::NoDataSource:
            return dm + "Data source name not found and no default driver specified";
        case Outlook::Stop::NotRegistered:
            return dm + (o.state == "IM014"
                             ? "The specified DSN contains an architecture mismatch between the "
                               "Driver and Application"
                             : "Data source name not found and no default driver specified");
        case Outlook::Stop::NotLoaded:
            return dm + "Specified driver could not be loaded due to system error " +
                   std::to_string(o.systemError) + ": " + LoadErrorText(o.systemError) + " (" +
                   o.driverName + ", " + o.driverPath + ").";
        case Outlook::Stop::NoEntryPoints:
            return "The driver manager loads " + o.driverPath +
                   " but finds no ODBC entry points in it.";
    }
    return std::string();
}

std::string OutlookAdvice(const Outlook& o) {
    const std::string bits = std::to_string(o.programBits) + "-bit";
    const std::string other = o.programBits == 64 ? "32-bit" : "64-bit";
    if (!o.culprit.code.empty()) return FindingMessage(o.culprit);
    switch (o.stop) {
        case Outlook::Stop::None:
        case Outlook::Stop::NoEntryPoints:
            return std::string();
        case Outlook::Stop::CannotRun:
            return "Use a build of the program for this Windows.";
        case Outlook::Stop::NoDataSource:
            return "Define the data source where a " + bits +
                   " program's driver manager reads it: a system data source in the " + bits +
                   " ODBC administrator, or a user one.";
        case Outlook::Stop::NotRegistered:
            return o.registeredInOtherView
                       ? "The driver \"" + o.driverName + "\" is registered for " + other +
                             " programs only: use a " + other + " program, or install the " + bits +
                             " build of the driver."
                       : "Register the driver \"" + o.driverName + "\" for " + bits + " programs.";
        case Outlook::Stop::NotLoaded:
            return "Put the driver's " + bits + " DLL at " + o.driverPath + ".";
    }
    return std::string();
}

std::string OutlookLine(const Outlook& o) {
    if (o.connects) return "connects.";
    return "will see: " + (o.state.empty() ? "" : o.state + " ") + OutlookText(o) +
           " What to do: " + OutlookAdvice(o);
}

std::string SourceText(const DataSource& source) {
    return source.name +
           (source.user ? " (user)" : std::string(" (system, ") + ViewName(source.view) + " view)");
}

std::string ReaderLine(const Reader& r) {
    return std::string("A ") + ViewName(r.readBy) + " program " +
           (r.sees ? "using " + SourceText(r.where) + " " : std::string()) + OutlookLine(r.outlook);
}

namespace {

// A value in a message: its text as stored, which the printer escapes.
std::string Stated(const std::optional<RegistryValue>& value) {
    return Describe(value ? &*value : nullptr, false);
}

}  // namespace

std::string ProblemMessage(const Problem& p) {
    const std::string key = KeyName(RegRoot::LocalMachine, DriverKey(p.driver));
    switch (p.kind) {
        case ProblemKind::NotRegistered:
            if (p.view == RegView::Bits64) return NotIn64BitViewMessage(p.driver);
            return "It has no key and no entry in \"ODBC Drivers\".";
        case ProblemKind::Only64BitView:
            return Only64BitViewMessage(p.driver);
        case ProblemKind::KeyIsTranslator:
            return "Its key " + key +
                   " is an ODBC translator's, not a driver's; install will not write into it.";
        case ProblemKind::NotListed:
            return "\"ODBC Drivers\" does not list it.";
        case ProblemKind::KeyMissing:
            return "Its key " + key + " does not exist.";
        case ProblemKind::DriverValue:
            return "Driver is " + Stated(p.found) + "; install writes the DLL's path as REG_SZ.";
        case ProblemKind::InstallValue:
            return p.value + " is " + Stated(p.found) + "; it takes a REG_SZ of " +
                   AttributeForm(p.value) + ".";
        case ProblemKind::SetupValue:
            return p.value + " is " + Stated(p.found) + "; install writes " + Stated(p.expected) +
                   ".";
        case ProblemKind::UsageCount:
            return "UsageCount is " + Stated(p.found) +
                   "; the installations that use a driver are counted in a REG_DWORD of 1 or "
                   "more.";
        case ProblemKind::ListEntry:
            return "Its entry in \"ODBC Drivers\" is " + Stated(p.found) + "; install writes " +
                   Stated(p.expected) + ".";
        case ProblemKind::DsnIn64BitView:
            return p.driver.empty() ? DsnIn64BitViewMessage(p.source.name)
                                    : DsnUnhealthy64Message(p.source.name, p.driver);
        case ProblemKind::Dll:
            return DllMessage(p.dll);
        case ProblemKind::Doctor:
            return FindingMessage(p.finding);
        case ProblemKind::Access:
            return AccessMessage(p.access);
        case ProblemKind::SignatureInvalid:
            return SignatureInvalidMessage(p.signature.path, p.signature.facts, p.signature.setup);
        case ProblemKind::ProgramCannotRun:
            return ProgramDescription(p.program);
        case ProblemKind::ProgramCannotConnect:
            return "It " + OutlookLine(p.reader.outlook);
        case ProblemKind::DsnCannotConnect:
            return ReaderLine(p.reader);
        case ProblemKind::DsnDriverOneView:
            return "The user data source \"" + p.reader.where.name +
                   "\" is read by 32-bit and 64-bit programs, but \"" + p.driver +
                   "\" is registered in the " +
                   ViewName(p.reader.readBy == RegView::Bits64 ? RegView::Bits32
                                                               : RegView::Bits64) +
                   " view only: " + ReaderLine(p.reader);
    }
    return p.code;
}

void Findings::Keep(Problem p) {
    std::vector<Problem>& list = FindProblemCode(p.code).warning ? warnings : problems;
    const std::string message = ProblemMessage(p);
    for (const Problem& q : list) {
        if (q.code == p.code && q.Chain() == p.Chain() && q.Function() == p.Function() &&
            ProblemMessage(q) == message) {
            return;
        }
    }
    list.push_back(std::move(p));
}

std::string AccessMessage(const AccessFinding& f) {
    const std::string chain = [&] {
        std::string text;
        for (const std::string& link : f.chain) text += (text.empty() ? "" : " -> ") + link;
        return text;
    }();
    const std::string role = f.setupRole ? "Setup DLL" : "Driver DLL";
    const std::string who =
        f.exposure.group + " (" + f.exposure.sid + ") holds \"" + f.exposure.right + "\" on ";
    const std::string runs =
        ": whoever replaces it runs code in every program that connects through the driver. "
        "Mend it: ";
    if (f.code == kDllLocationFlagged) {
        return "The " + role + " " + f.dll + " lies under \"" + f.location +
               "\", where endpoint security flags an ODBC driver (the Sigma rule \"Potentially "
               "Suspicious ODBC Driver Registered\", level high): registering it raises an "
               "alert. Keep drivers under Program Files, or in a folder of their own that only "
               "administrators can change.";
    }
    if (f.code == kDependencyPlantable) {
        const std::string where = f.absentBelow.empty()
                                      ? ", where " + who + "the folder, "
                                      : ", which does not exist and which " + f.exposure.group +
                                            " (" + f.exposure.sid + ") may make (\"" +
                                            f.exposure.right + "\" on " + f.absentBelow + "), ";
        return "The loader looks for " + chain + " in " + f.object + where +
               (f.missing ? std::string("and finds it nowhere")
                          : "before it finds it at " + f.dll) +
               ": a DLL of that name put there runs in every program that connects through the "
               "driver. " +
               (f.fix.empty() ? std::string("Take the folder off the machine PATH.")
                              : "Take the folder off the machine PATH or mend it: " + f.fix);
    }
    const std::string what = f.code == kDependencyWritableByUsers
                                 ? "the DLL " + f.dll + " (" + chain + ")"
                                 : "the " + role + " " + f.dll;
    if (!f.folder) return who + what + " itself" + runs + f.fix;
    const std::size_t slash = f.dll.find_last_of("\\/");
    const bool holds =
        slash != std::string::npos && text::Upper(f.dll.substr(0, slash)) == text::Upper(f.object);
    return who + "the folder " + f.object + (holds ? ", which holds " : ", above ") + what + runs +
           f.fix;
}

std::string SignatureInvalidMessage(const std::string& path, const SignatureFacts& signature,
                                    bool setup) {
    return std::string(setup ? "The Setup DLL " : "The Driver DLL ") + path +
           " was changed after it was signed" +
           (signature.signer.empty() ? std::string() : " by " + signature.signer) +
           ": its bytes no longer match the signature. Replace it with the file as its maker "
           "shipped it.";
}

}  // namespace tolvane::console

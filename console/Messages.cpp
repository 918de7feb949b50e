#include "console/Messages.h"

#include "base/Hex.h"
#include "base/Machine.h"
#include "base/Text.h"
#include "console/Commands.h"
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

// "an empty file", "built for arm64", "an x64 program, not a DLL" ...
std::string WhatItIs(const FileShape& shape) {
    if (!shape.pe) {
        if (shape.notPe == "empty") return "an empty file";
        if (shape.notPe == "text") return "a text file";
        return "not a Windows executable file";
    }
    const std::string machine = MachineLabel(shape.machine);
    return shape.dll ? "built for " + machine : "an " + machine + " program, not a DLL";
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

std::string FunctionMessage(const DoctorFinding& f, const std::string& why) {
    const std::string what =
        f.byOrdinal ? "the function with ordinal " + f.function.substr(1) : f.function;
    const std::string file = FileName(f.path);
    return f.ChainText() + ": " + file + " (" + f.path + ") " + why + " " + what +
           (f.forwardedBy.empty()
                ? ", which " + f.importer + " imports"
                : ", to which " + f.forwardedBy + " forwards " + f.forwardedName) +
           ". It is another version of " + file +
           " than the one the driver was built with: install the version the driver's vendor "
           "ships with it.";
}

const char kSetupNotFound[] =
    ": the ODBC administrator will say that the driver's setup routines could not be found.";

std::string Sentences(const DoctorFinding& f) {
    const std::string culprit = f.chain.empty() ? std::string() : f.chain.back();
    switch (f.kind) {
        case FindingKind::Unreadable:
            return f.ChainText() + ": " + f.path + " cannot be read (system error " +
                   std::to_string(f.systemError) + ").";
        case FindingKind::NotOfMachine:
            return f.ChainText() + ": " + f.path + " is " + WhatItIs(f.shape) + ", not an " +
                   ViewMachine(f.viewMachine) + " DLL, so a " + Bits(f.viewMachine) +
                   " program cannot load it. Put the " + ViewMachine(f.viewMachine) + " build of " +
                   FileName(f.path) +
                   " there, or remove it so that the loader finds the right one further on.";
        case FindingKind::Damaged:
            return f.ChainText() + ": " + f.path + " cannot be read: " + f.reason + ".";
        case FindingKind::DelayTableDamaged:
            return f.ChainText() + ": its delay-load table cannot be read: " + f.reason + ".";
        case FindingKind::FunctionAbsent:
            return FunctionMessage(f, "has no");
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
            return f.ChainText() + ": " + culprit +
                   " is missing: it is in none of the folders the loader searches (" +
                   (f.ownFolder.empty() ? "" : "the DLL's own folder " + f.ownFolder + ", ") +
                   f.systemFolder + ", " + f.windowsFolder + " and the machine's PATH)." +
                   (text::Upper(culprit) == "UCRTBASE.DLL"
                        ? " It is the Universal C Runtime: install the Microsoft Visual C++ "
                          "2015-2022 Redistributable (" +
                              ViewMachine(f.viewMachine) + "), which brings it."
                        : RuntimeAdvice(f.runtime, f.viewMachine));
        case FindingKind::NoUcrt:
            return f.ChainText() + ": " + culprit +
                   " needs the Universal C Runtime (ucrtbase.dll in " + f.systemFolder +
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
            return "The Setup DLL " + f.path + " is " + WhatItIs(f.shape) + ", not an " +
                   ViewMachine(f.viewMachine) + " DLL" + kSetupNotFound;
        case FindingKind::NoEntryPoints:
            return f.setupRole
                       ? FileName(f.path) +
                             " exports neither ConfigDSN nor ConfigDSNW: the ODBC administrator "
                             "will say that the driver's setup routines could not be found. "
                             "Register the driver's own setup DLL."
                       : FileName(f.path) +
                             " exports neither SQLDriverConnect nor SQLConnect (nor their A or "
                             "W forms): it is not an ODBC driver. Register the driver's own DLL.";
        case FindingKind::SharedSetupNoConfig:
            return FileName(f.path) +
                   " is also the Setup DLL, and exports neither ConfigDSN nor "
                   "ConfigDSNW" +
                   kSetupNotFound;
    }
    return f.code;
}

}  // namespace

std::string FindingMessage(const DoctorFinding& f) {
    std::string message = Sentences(f);
    // The delay-load table's own damage is no delay-loaded DLL.
    if (f.delayed && f.kind != FindingKind::DelayTableDamaged) {
        message += " It is delay-loaded: the driver fails only when it first calls it.";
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
        return v.exists ? v.path + " cannot be read: " + StatusText(v.status)
                        : "The DLL " + v.path + " cannot be reached: " + StatusText(v.status);
    }
    // dll-not-x86 or dll-not-x64: another machine's image, no image, or a program.
    const bool x64 = v.view == RegView::Bits64;
    if (!v.pe) return v.path + " is not a Windows DLL.";
    if (v.imageMachine != (x64 ? kMachineX64 : kMachineX86)) {
        return v.path + " is built for " + MachineName(v.imageMachine) +
               (x64 ? ", not x64: the 64-bit driver manager cannot load it."
                    : ", not x86: the 32-bit driver manager cannot load it.");
    }
    return v.path + " is a program, not a DLL.";
}

std::string ProgramDescription(const ProgramFacts& p) {
    if (!p.readable)
        return p.path + " cannot be read (system error " + std::to_string(p.status) + ").";
    if (!p.understood) {
        return p.path + " " + (p.pe ? p.reason : "is " + WhatItIs(p.shape) + ", not a program") +
               ".";
    }
    if (p.runs) {
        const std::string bits = std::to_string(p.bits);
        return p.path + " (" + p.build + ") runs as a " + bits +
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
    return p.path + " (" + p.build + ") cannot run here: " + why + ".";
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

std::string SignatureInvalidMessage(const std::string& path, const SignatureFacts& signature,
                                    bool setup) {
    return std::string(setup ? "The Setup DLL " : "The Driver DLL ") + path +
           " was changed after it was signed" +
           (signature.signer.empty() ? std::string() : " by " + signature.signer) +
           ": its bytes no longer match the signature. Replace it with the file as its maker "
           "shipped it.";
}

}  // namespace tolvane::console

// The doctor's findings in words: each situation's facts and the sentence
// that check, list and the JSON `message` fields show for them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/Messages.h"

namespace tolvane::testing {
namespace {

using console::FindingMessage;

// Tests that the console's message functions turn finding, program and outlook facts into exact
// sentences. Each test holds a table of rows: a label, a lambda that sets only the facts that
// differ from a fixed starting state, and the whole expected text. A loop builds a fresh starting
// state for each row, applies its lambda, compares the result with EXPECT_EQ and streams the label
// so a failure names its row. FindingMessage rows start from Base(), ProgramDescription rows from
// a default ProgramFacts with only a path, and Outlook rows from a driver name and path. Two
// Outlook rows reuse Base() as the culprit, so their advice is that finding's own sentence.
struct Row {
    const char* what;
    std::function<void(DoctorFinding&)> facts;
    std::string message;
};

// A dependency of c4otSDX.dll in C:\Drivers, read in the 32-bit view.
DoctorFinding Base() {
    // Rows rely on every field set here: a row that changes one fact still gets the chain, path
    // and folders from this baseline.
    DoctorFinding f;
    // Importer first, then the DLL it needs; the expected texts join the entries with " -> ". Rows
    // replace chain[0] or chain.back(), push a third entry, or cut it to one entry, which drops
    // the arrow.
    f.chain = {"c4otSDX.dll", "helper.dll"};
    f.path = "C:\\Drivers\\helper.dll";
    // The x86 view is why the expected texts say "a 32-bit program" and "the x86 build"; the arm64
    // row switches this to x64 to get the 64-bit wording.
    f.viewMachine = kMachineX86;
    f.importer = "c4otSDX.dll";
    // These three folders appear in kSearched's list. That list also names C:\Windows\System,
    // which no field of Base holds.
    f.ownFolder = "C:\\Drivers";
    f.systemFolder = "C:\\Windows\\SysWOW64";
    f.windowsFolder = "C:\\Windows";
    return f;
}

// Starts with a space so it follows the DLL name directly, as in "ucrtbase.dll is missing: ...".
// It is shared by the Missing rows, whose texts differ only after it.
const char kSearched[] =
    " is missing: it is in none of the folders the loader searches (the DLL's own folder "
    "C:\\Drivers, C:\\Windows\\SysWOW64, C:\\Windows\\System, C:\\Windows, the machine's PATH and "
    "the user's PATH).";
// Starts with ". " because it follows the clause that ends "which c4otSDX.dll imports". It names
// helper.dll, the last entry of Base's chain, which none of the rows using it change.
const char kOtherVersion[] =
    ". It is another version of helper.dll than the one the driver was built with: install the "
    "version the driver's vendor ships with it.";
// Starts with a colon: it completes each Setup DLL clause, such as "is a folder".
const char kSetupNotFound[] =
    ": the ODBC administrator will say that the driver's setup routines could not be found.";

// Covers each FindingKind that a row sets, plus the flags that change the wording: setupRole,
// delayed, byOrdinal and runtime.
TEST(FindingMessage, PutsEachSituationsFactsInWords) {
    const Row rows[] = {
        {"unreadable",
         [](DoctorFinding& f) {
             // Unreadable takes the number from systemError and shows it in parentheses after
             // "cannot be read".
             f.kind = FindingKind::Unreadable;
             f.systemError = 5;
         },
         "c4otSDX.dll -> helper.dll: C:\\Drivers\\helper.dll cannot be read (system error 5)."},
        {"a program of another machine, in the 64-bit view",
         [](DoctorFinding& f) {
             f.kind = FindingKind::NotOfMachine;
             f.viewMachine = kMachineX64;
             // The third value is the machine the expected text names, "arm64". The advice still
             // asks for "the x64 build" because viewMachine is now x64.
             f.shape = {true, "", kMachineArm64, false};
         },
         "c4otSDX.dll -> helper.dll: C:\\Drivers\\helper.dll is an arm64 program, not a DLL, so "
         "a 64-bit program cannot load it. Put the x64 build of helper.dll there, or remove it so "
         "that the loader finds the right one further on."},
        {"a program of a machine without a name",
         [](DoctorFinding& f) {
             f.kind = FindingKind::NotOfMachine;
             // A machine value with no name in the messages is shown in hex, "machine 0x01C4".
             // viewMachine stays x86, so the text says "a 32-bit program".
             f.shape = {true, "", 0x01C4, false};
         },
         "c4otSDX.dll -> helper.dll: C:\\Drivers\\helper.dll is a machine 0x01C4 program, not a "
         "DLL, so a 32-bit program cannot load it. Put the x86 build of helper.dll there, or "
         "remove it so that the loader finds the right one further on."},
        {"a 16-bit DLL",
         [](DoctorFinding& f) {
             f.kind = FindingKind::NotOfMachine;
             // With notPe set to "ne-dll" the text says no 32-bit or 64-bit program can load it.
             // The advice still follows the view and asks for the x86 build.
             f.shape.notPe = "ne-dll";
         },
         "c4otSDX.dll -> helper.dll: C:\\Drivers\\helper.dll is a 16-bit DLL, which no 32-bit or "
         "64-bit program can load. Put the x86 build of helper.dll there, or remove it so that "
         "the loader finds the right one further on."},
        {"a Setup DLL's dependency",
         [](DoctorFinding& f) {
             // The code and setupRole together add the sentence about the ODBC administrator after
             // the unreadable clause. Replacing chain[0] makes the chain start at c4otSTP.dll.
             f.code = kSetupDependencyMissing;
             f.kind = FindingKind::Unreadable;
             f.setupRole = true;
             f.chain[0] = "c4otSTP.dll";
             f.systemError = 5;
         },
         "c4otSTP.dll -> helper.dll: C:\\Drivers\\helper.dll cannot be read (system error 5). The "
         "Setup DLL needs it: the ODBC administrator cannot configure the driver's data sources, "
         "while programs that connect never load the Setup DLL."},
        {"a damaged Setup DLL",
         [](DoctorFinding& f) {
             f.code = kSetupNotOdbc;
             f.kind = FindingKind::Damaged;
             f.setupRole = true;
             // A one-entry chain gives "helper.dll:" with no arrow, and the Setup wording ends in
             // kSetupNotFound.
             f.chain = {"helper.dll"};
             f.reason.kind = PeReason::Kind::NotPe;
         },
         std::string("helper.dll: C:\\Drivers\\helper.dll cannot be read: not a PE image. It is "
                     "the Setup DLL") +
             kSetupNotFound},
        {"a path past the plain form's limit",
         [](DoctorFinding& f) {
             f.kind = FindingKind::PathTooLong;
             f.chain = {"c4otSDX.dll"};
             // Worked length: "C:\" is 3 characters, plus 262 'd's, plus "\c4otSDX.dll" at 12,
             // gives the 277 in the expected text. The single-entry chain makes it read "The
             // Driver path".
             f.path = "C:\\" + std::string(262, 'd') + "\\c4otSDX.dll";
         },
         "The Driver path C:\\" + std::string(262, 'd') +
             "\\c4otSDX.dll is 277 characters long: programs that are not long-path aware get "
             "system error 206 loading it. Install the driver in a folder with a shorter path."},
        {"an empty file",
         [](DoctorFinding& f) {
             f.kind = FindingKind::NotOfMachine;
             // "empty" reads as "an empty file, not an x86 DLL", the DLL's machine again taken
             // from the view.
             f.shape.notPe = "empty";
         },
         "c4otSDX.dll -> helper.dll: C:\\Drivers\\helper.dll is an empty file, not an x86 DLL, "
         "so a 32-bit program cannot load it. Put the x86 build of helper.dll there, or remove it "
         "so that the loader finds the right one further on."},
        {"damaged tables",
         [](DoctorFinding& f) {
             f.kind = FindingKind::Damaged;
             // A Damaged finding appends the PeReason in words after "cannot be read:".
             f.reason.kind = PeReason::Kind::ImportTablePastEnd;
         },
         "c4otSDX.dll -> helper.dll: C:\\Drivers\\helper.dll cannot be read: the import table "
         "runs past the end of the image."},
        {"a damaged delay-load table is no delay-loaded DLL",
         [](DoctorFinding& f) {
             f.kind = FindingKind::DelayTableDamaged;
             f.delayed = true;
             // Every reason field shows up in the text: the part and dll give "the delayed imports
             // from x.dll", and the number gives the 512-byte name limit. delayed is set too, yet
             // the text carries no delay-load sentence, which is what the row's label claims.
             f.reason.kind = PeReason::Kind::NameTooLong;
             f.reason.number = 512;
             f.reason.part = PeReason::Part::DelayedImportsFrom;
             f.reason.dll = "x.dll";
         },
         "c4otSDX.dll -> helper.dll: its delay-load table cannot be read: the delayed imports "
         "from x.dll: a name longer than 512 bytes."},
        {"a function by ordinal, delay-loaded",
         [](DoctorFinding& f) {
             f.kind = FindingKind::FunctionAbsent;
             f.function = "#40";
             // byOrdinal turns "#40" into "ordinal 40". delayed adds the final sentence that the
             // driver fails only on its first call.
             f.byOrdinal = true;
             f.delayed = true;
         },
         std::string("c4otSDX.dll -> helper.dll: helper.dll (C:\\Drivers\\helper.dll) has no "
                     "function with ordinal 40, which c4otSDX.dll imports") +
             kOtherVersion + " It is delay-loaded: the driver fails only when it first calls it."},
        {"a name that looks like an ordinal is a name",
         [](DoctorFinding& f) {
             f.kind = FindingKind::FunctionAbsent;
             // Paired with the row above: the same "#40" without byOrdinal is printed as is, so
             // the flag, not the leading '#', decides the ordinal wording.
             f.function = "#40";
         },
         std::string("c4otSDX.dll -> helper.dll: helper.dll (C:\\Drivers\\helper.dll) has no #40, "
                     "which c4otSDX.dll imports") +
             kOtherVersion},
        {"a forwarding loop",
         [](DoctorFinding& f) {
             f.kind = FindingKind::ForwardLoop;
             f.function = "Thing";
             // forwardedBy and forwardedName fill the trailing clause "to which loop.dll forwards
             // #3", with "#3" printed as given.
             f.forwardedBy = "loop.dll";
             f.forwardedName = "#3";
         },
         std::string("c4otSDX.dll -> helper.dll: helper.dll (C:\\Drivers\\helper.dll) forwards "
                     "in a loop and never reaches Thing, to which loop.dll forwards #3") +
             kOtherVersion},
        {"a forwarder without a DLL",
         [](DoctorFinding& f) {
             f.kind = FindingKind::ForwarderNoTarget;
             f.function = "Thing";
             // The forwarder string is quoted as is, once for a target with no dot (here) and once
             // for one with "#" but no ordinal (below).
             f.forwarder = "nodot";
         },
         std::string("c4otSDX.dll -> helper.dll: helper.dll (C:\\Drivers\\helper.dll) has a "
                     "forwarder \"nodot\" that names no DLL and function for Thing, which "
                     "c4otSDX.dll imports") +
             kOtherVersion},
        {"a forwarder without an ordinal",
         [](DoctorFinding& f) {
             f.kind = FindingKind::ForwarderNoOrdinal;
             f.function = "Thing";
             f.forwarder = "x.#y";
         },
         std::string("c4otSDX.dll -> helper.dll: helper.dll (C:\\Drivers\\helper.dll) has a "
                     "forwarder \"x.#y\" with no ordinal for Thing, which c4otSDX.dll imports") +
             kOtherVersion},
        {"a forwarded-to run time missing",
         [](DoctorFinding& f) {
             f.kind = FindingKind::ForwardedMissing;
             // The chain grows to three entries. The text names the last as the missing DLL and
             // forwardedBy as the one that forwards Thing to it.
             f.chain.push_back("MSVCR120.dll");
             f.forwardedBy = "helper.dll";
             f.forwardedName = "Thing";
             // runtime "old" adds the redistributable sentence, which ends "for x86" because of
             // the view.
             f.runtime = "old";
         },
         "c4otSDX.dll -> helper.dll -> MSVCR120.dll: MSVCR120.dll is missing; helper.dll "
         "forwards Thing to it. It is in none of the folders the loader searches. It is part of "
         "an old Visual C++ run time: install the redistributable that the driver's vendor "
         "names, for x86."},
        {"a debug run time missing",
         [](DoctorFinding& f) {
             f.kind = FindingKind::Missing;
             f.chain.back() = "MSVCP140D.dll";
             // runtime "debug" swaps in the debug-build sentence, which says no redistributable
             // installs it.
             f.runtime = "debug";
         },
         std::string("c4otSDX.dll -> MSVCP140D.dll: MSVCP140D.dll") + kSearched +
             " It belongs to a debug build of the Visual C++ run time, which no redistributable "
             "installs: the DLL that imports it was built for debugging, and needs its release "
             "build."},
        {"ucrtbase itself missing",
         [](DoctorFinding& f) {
             f.kind = FindingKind::Missing;
             // runtime is left unset, yet the expected text still adds the Universal C Runtime
             // sentence for ucrtbase.dll.
             f.chain.back() = "ucrtbase.dll";
         },
         std::string("c4otSDX.dll -> ucrtbase.dll: ucrtbase.dll") + kSearched +
             " It is the Universal C Runtime: install the Microsoft Visual C++ 2015-2022 "
             "Redistributable (x86), which brings it."},
        {"an API set without the Universal C Runtime",
         [](DoctorFinding& f) {
             f.kind = FindingKind::NoUcrt;
             // NoUcrt names ucrtbase.dll inside Base's systemFolder and offers both the
             // redistributable and the Windows update.
             f.chain.back() = "api-ms-win-crt-runtime-l1-1-0.dll";
         },
         "c4otSDX.dll -> api-ms-win-crt-runtime-l1-1-0.dll: api-ms-win-crt-runtime-l1-1-0.dll "
         "needs the Universal C Runtime (ucrtbase.dll in C:\\Windows\\SysWOW64), which is "
         "missing: install the Microsoft Visual C++ 2015-2022 Redistributable (x86), which "
         "brings it, or Windows' update for the Universal C Runtime."},
        {"a Setup DLL not there",
         [](DoctorFinding& f) {
             f.kind = FindingKind::SetupNotThere;
             // Setup kinds start with "The Setup DLL" and the path, with no chain prefix.
             f.systemError = 3;
         },
         std::string("The Setup DLL C:\\Drivers\\helper.dll does not exist (system error 3)") +
             kSetupNotFound},
        {"a Setup DLL that is a folder",
         [](DoctorFinding& f) { f.kind = FindingKind::SetupFolder; },
         std::string("The Setup DLL C:\\Drivers\\helper.dll is a folder") + kSetupNotFound},
        {"a Setup DLL that cannot be read",
         [](DoctorFinding& f) {
             f.kind = FindingKind::SetupUnreadable;
             f.systemError = 32;
         },
         std::string("The Setup DLL C:\\Drivers\\helper.dll cannot be read (system error 32)") +
             kSetupNotFound},
        {"a Setup DLL of another machine",
         [](DoctorFinding& f) {
             f.kind = FindingKind::SetupNotOfMachine;
             // The fourth value is set here but not in the NotOfMachine rows; the machine prints
             // as "built for machine 0x1234".
             f.shape = {true, "", 0x1234, true};
         },
         std::string("The Setup DLL C:\\Drivers\\helper.dll is built for machine 0x1234, not an "
                     "x86 DLL") +
             kSetupNotFound},
        {"a Setup DLL without ConfigDSN",
         [](DoctorFinding& f) {
             // setupRole picks the ConfigDSN wording. The next row sets the same kind without it
             // and gets the SQLDriverConnect wording with "Register the driver's own DLL".
             f.kind = FindingKind::NoEntryPoints;
             f.setupRole = true;
         },
         "helper.dll exports neither ConfigDSN nor ConfigDSNW: the ODBC administrator will say "
         "that the driver's setup routines could not be found. Register the driver's own setup "
         "DLL."},
        {"a Driver DLL without entry points",
         [](DoctorFinding& f) { f.kind = FindingKind::NoEntryPoints; },
         "helper.dll exports neither SQLDriverConnect nor SQLConnect (nor their A or W forms): "
         "it is not an ODBC driver. Register the driver's own DLL."},
        {"the Driver DLL as its own Setup",
         [](DoctorFinding& f) { f.kind = FindingKind::SharedSetupNoConfig; },
         std::string("helper.dll is also the Setup DLL, and exports neither ConfigDSN nor "
                     "ConfigDSNW") +
             kSetupNotFound},
    };
    for (const Row& row : rows) {
        // A fresh Base for each row, so one lambda's changes never carry into the next row.
        DoctorFinding f = Base();
        row.facts(f);
        // The label is streamed only into a failure's output.
        EXPECT_EQ(FindingMessage(f), row.message) << row.what;
    }
}

// Covers an unreadable file, a non-PE file, damaged headers, a process that runs, and each Refusal
// kind that a row uses.
TEST(ProgramDescription, SaysHowItRunsOrWhyNot) {
    struct ProgramRow {
        const char* what;
        std::function<void(ProgramFacts&)> facts;
        std::string description;
    };
    using Refusal = ProgramFacts::Refusal;
    const ProgramRow rows[] = {
        {"unreadable", [](ProgramFacts& p) { p.status = 5; },
         "C:\\App\\app.exe cannot be read (system error 5)."},
        {"a text file",
         [](ProgramFacts& p) {
             p.readable = true;
             // readable but not pe: notPe's value names the kind of file.
             p.shape.notPe = "text";
         },
         "C:\\App\\app.exe is a text file, not a program."},
        {"a PE image whose headers are damaged",
         [](ProgramFacts& p) {
             p.readable = p.pe = true;
             p.reason.kind = PeReason::Kind::OptionalHeaderUnknown;
             // The reason number prints in hex in the optional-header sentence.
             p.reason.number = 0x20B;
         },
         "C:\\App\\app.exe cannot be read: an optional header of unknown kind 0x20B or cut short."},
        {"64-bit",
         [](ProgramFacts& p) {
             // runs together with bits 64 yields the sentence about which registry view the
             // program's driver manager reads.
             p.readable = p.pe = p.understood = p.runs = true;
             p.build = ProgramFacts::Build::DotNetAnyCpu;
             p.bits = 64;
         },
         "C:\\App\\app.exe (.NET Any CPU) runs as a 64-bit process here: its driver manager "
         "reads the 64-bit registry view."},
        {"refused by .NET",
         [](ProgramFacts& p) {
             p.readable = p.pe = p.understood = true;
             p.build = ProgramFacts::Build::DotNetPreferredNotRequired;
             // The build names the flavour in parentheses, and the refusal gives the reason after
             // "cannot run here".
             p.refusal = Refusal::PreferredNotRequired;
         },
         "C:\\App\\app.exe (.NET with 32-bit preferred but not required) cannot run here: the "
         ".NET runtime refuses an image whose flags prefer 32-bit without requiring it."},
        {"another machine",
         [](ProgramFacts& p) {
             p.readable = p.pe = p.understood = true;
             // The machine value prints as the name in parentheses, "(arm64)", ahead of the
             // refusal.
             p.machine = 0xAA64;
             p.refusal = Refusal::OtherMachine;
         },
         "C:\\App\\app.exe (arm64) cannot run here: it is not built for x86 or x64."},
        {"64-bit on 32-bit Windows",
         [](ProgramFacts& p) {
             p.readable = p.pe = p.understood = true;
             p.machine = 0x8664;
             // The refusal alone chooses the 32-bit Windows sentence. The machine only fills
             // "(x64)".
             p.refusal = Refusal::SixtyFourBitOn32;
         },
         "C:\\App\\app.exe (x64) cannot run here: it is a 64-bit program and this Windows is "
         "32-bit: it cannot run here at all."},
    };
    for (const ProgramRow& row : rows) {
        ProgramFacts p;
        // Every expected description begins with this path, set before the row's lambda so no row
        // needs to repeat it.
        p.path = "C:\\App\\app.exe";
        row.facts(p);
        EXPECT_EQ(console::ProgramDescription(p), row.description) << row.what;
    }
}

// Each row checks two outputs: the text the program would see, and the advice on what to do.
TEST(OutlookWords, WhatTheProgramSeesAndWhatToDo) {
    using Stop = Outlook::Stop;
    struct OutlookRow {
        const char* what;
        std::function<void(Outlook&)> facts;
        std::string text;
        std::string advice;
    };
    // The prefix every driver manager message in these rows starts with.
    const std::string dm = "[Microsoft][ODBC Driver Manager] ";
    const OutlookRow rows[] = {
        {"it connects", [](Outlook& o) { o.connects = true; }, "", ""},
        {"the program cannot run", [](Outlook& o) { o.stop = Stop::CannotRun; },
         "The program cannot run on this Windows.", "Use a build of the program for this Windows."},
        {"a data source it does not see",
         [](Outlook& o) {
             o.stop = Stop::NoDataSource;
             // programBits puts "64-bit" into both the administrator and the program in the
             // advice.
             o.programBits = 64;
         },
         dm + "Data source name not found and no default driver specified",
         "Define the data source where a 64-bit program's driver manager reads it: a system data "
         "source in the 64-bit ODBC administrator, or a user one."},
        {"a driver registered nowhere", [](Outlook& o) { o.stop = Stop::NotRegistered; },
         dm + "Data source name not found and no default driver specified",
         "Register the driver \"Top\" for 32-bit programs."},
        {"a data source whose driver is in the other view",
         [](Outlook& o) {
             o.stop = Stop::NotRegistered;
             // registeredInOtherView together with IM014 gives the architecture-mismatch text. The
             // advice says the driver is registered for 64-bit programs only.
             o.state = "IM014";
             o.registeredInOtherView = true;
         },
         dm + "The specified DSN contains an architecture mismatch between the Driver and "
              "Application",
         "The driver \"Top\" is registered for 64-bit programs only: use a 64-bit program, or "
         "install the 32-bit build of the driver."},
        {"the Driver DLL itself fails to load",
         [](Outlook& o) {
             o.stop = Stop::NotLoaded;
             // With no culprit set, the advice points at driverPath and asks for the driver's
             // 32-bit DLL.
             o.systemError = 193;
         },
         dm + "Specified driver could not be loaded due to system error 193: %1 is not a valid "
              "Win32 application. (Top, C:\\Drivers\\c4otSDX.dll).",
         "Put the driver's 32-bit DLL at C:\\Drivers\\c4otSDX.dll."},
        {"a dependency stops the load: its finding says what to do",
         [](Outlook& o) {
             o.stop = Stop::NotLoaded;
             o.systemError = 5;
             // A culprit built from Base makes the advice exactly that finding's message, the same
             // sentence as the first Unreadable row of FindingMessage.
             o.culprit = Base();
             o.culprit.code = kDependencyUnreadable;
             o.culprit.kind = FindingKind::Unreadable;
             o.culprit.systemError = 5;
         },
         dm + "Specified driver could not be loaded due to system error 5:  (Top, "
              "C:\\Drivers\\c4otSDX.dll).",
         "c4otSDX.dll -> helper.dll: C:\\Drivers\\helper.dll cannot be read (system error 5)."},
        {"no entry points",
         [](Outlook& o) {
             o.stop = Stop::NoEntryPoints;
             // The culprit's NoEntryPoints finding makes the advice identical to the Driver DLL
             // row above. The text names driverPath rather than the culprit's path.
             o.culprit = Base();
             o.culprit.code = kNotAnOdbcDriver;
             o.culprit.kind = FindingKind::NoEntryPoints;
         },
         "The driver manager loads C:\\Drivers\\c4otSDX.dll but finds no ODBC entry points in "
         "it.",
         "helper.dll exports neither SQLDriverConnect nor SQLConnect (nor their A or W forms): it "
         "is not an ODBC driver. Register the driver's own DLL."},
    };
    for (const OutlookRow& row : rows) {
        Outlook o;
        // "Top" and this path are what the expected texts quote as the driver's name and DLL.
        o.driverName = "Top";
        o.driverPath = "C:\\Drivers\\c4otSDX.dll";
        row.facts(o);
        // Both functions read the same Outlook, so one row's facts must suit its text and its
        // advice together.
        EXPECT_EQ(console::OutlookText(o), row.text) << row.what;
        EXPECT_EQ(console::OutlookAdvice(o), row.advice) << row.what;
    }
}

}  // namespace
}  // namespace tolvane::testing

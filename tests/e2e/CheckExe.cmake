# Checks a program as a file: a 32-bit (PE32, i386) program of at most 256 KB
# (512 KB for the console program) that imports only Windows' own DLLs, with
# its manifest and the project's version built in. KIND=gui (Tolvane.exe,
# the default): the GUI subsystem, administrator rights and common controls
# 6; KIND=console (TolvaneCmd.exe): the console subsystem, run as the invoker.
#   cmake -DOBJDUMP=... -DWINDRES=... -DPROGRAM=Tolvane.exe -DVERSION=1.2.3 [-DKIND=console]
#         -P CheckExe.cmake
if(NOT KIND)
    set(KIND gui)
endif()
set(failures "")
macro(fail message)
    string(APPEND failures "  ${message}\n")
endmacro()

execute_process(COMMAND ${OBJDUMP} -f -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump could not read ${PROGRAM}")
endif()
# Records a failure unless the headers hold `pattern`.
function(require pattern what)
    string(REGEX MATCH "${pattern}" found "${headers}")
    if(NOT found)
        set(failures "${failures}  ${what}\n" PARENT_SCOPE)
    endif()
endfunction()
require("file format pei-i386" "not a pei-i386 file")
require("architecture: i386," "not built for i386")
require("Magic[ \t]+010b[ \t]+\\(PE32\\)" "not PE32")
if(KIND STREQUAL "console")
    require("Subsystem[ \t]+00000003[ \t]+\\(Windows CUI\\)" "not a Windows console program")
else()
    require("Subsystem[ \t]+00000002[ \t]+\\(Windows GUI\\)" "not a Windows GUI program")
endif()

# Windows' own DLLs; msvcrt.dll is the C run-time that every Windows has.
# shell32, comdlg32, wintrust and crypt32 are Windows' own too, but loaded at
# their first use: importing them slows every start. The console program has
# no window to show, so not even the window DLLs.
if(KIND STREQUAL "console")
    set(own KERNEL32.DLL ADVAPI32.DLL MSVCRT.DLL)
else()
    set(own KERNEL32.DLL USER32.DLL GDI32.DLL ADVAPI32.DLL MSVCRT.DLL)
endif()
set(loaded_later SHELL32.DLL COMDLG32.DLL WINTRUST.DLL CRYPT32.DLL)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
    fail("no imports found")
endif()
foreach(line IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOUPPER "${dll}" dll)
    list(FIND own "${dll}" at)
    list(FIND loaded_later "${dll}" later)
    if(NOT later EQUAL -1)
        fail("imports ${dll}, which must be loaded at its first use")
    elseif(at EQUAL -1)
        fail("imports ${dll}, which is not one of Windows' own DLLs")
    endif()
endforeach()

# The manifest: resource 1 of type 24 (RT_MANIFEST), read back by windres.
execute_process(COMMAND ${WINDRES} -J coff -O rc -i ${PROGRAM} OUTPUT_VARIABLE resources
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "windres could not read the resources of ${PROGRAM}")
endif()
string(FIND "${resources}" "\n1 24 " start)
if(start EQUAL -1)
    fail("no manifest resource 1")
endif()
set(manifest "")
if(NOT start EQUAL -1)
    string(SUBSTRING "${resources}" ${start} -1 rest)
    string(FIND "${rest}" "\nEND" end)
    string(SUBSTRING "${rest}" 0 ${end} block)
    # The rc form quotes each line and doubles the quotes inside.
    string(REGEX MATCHALL "\"[^\n]*\"" pieces "${block}")
    foreach(piece IN LISTS pieces)
        string(REGEX REPLACE "^\"(.*)\"$" "\\1" piece "${piece}")
        string(REPLACE "\"\"" "\"" piece "${piece}")
        string(REPLACE "\\n" " " piece "${piece}")
        string(APPEND manifest "${piece}")
    endforeach()
    string(REGEX REPLACE "[ \t\r\n]+" " " manifest "${manifest}")
endif()
if(KIND STREQUAL "console")
    set(items "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>")
    # Its version resource, which deployment tools read.
    string(FIND "${resources}" "VERSIONINFO" at)
    if(at EQUAL -1)
        fail("no version resource")
    endif()
else()
    set(items
        "<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" processorArchitecture=\"x86\" publicKeyToken=\"6595b64144ccf1df\"")
endif()
foreach(item ${items}
        "<supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>"
        "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>"
        "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>"
        "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>"
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>")
    string(FIND "${manifest}" "${item}" at)
    if(at EQUAL -1)
        fail("manifest lacks ${item}")
    endif()
endforeach()

# The version resource holds the project's version.
string(REPLACE "." ", " numbers "${VERSION}")
foreach(item "FILEVERSION ${numbers}, 0" "PRODUCTVERSION ${numbers}, 0"
        "VALUE \"FileVersion\", \"${VERSION}.0\"" "VALUE \"ProductVersion\", \"${VERSION}.0\"")
    string(FIND "${resources}" "${item}" at)
    if(at EQUAL -1)
        fail("version resource lacks ${item}")
    endif()
endforeach()
# So does the manifest's own identity.
string(REGEX MATCH "<assemblyIdentity type=\"win32\" name=\"[A-Za-z]+\" version=\"${VERSION}.0\"" at
       "${manifest}")
if(NOT at)
    fail("manifest's assemblyIdentity lacks version ${VERSION}.0")
endif()

# Small enough to hand around: Tolvane.exe at most 256 KB, TolvaneCmd.exe,
# which reads DLLs and writes JSON, at most 512 KB (docs/size.md).
file(SIZE ${PROGRAM} size)
if(KIND STREQUAL "console")
    set(limit 524288)
else()
    set(limit 262144)
endif()
if(size GREATER limit)
    fail("${size} bytes, more than ${limit}")
endif()

if(failures)
    message(FATAL_ERROR "${PROGRAM}:\n${failures}")
endif()
list(LENGTH imports count)
message(STATUS "${PROGRAM}: PE32 i386 ${KIND}, ${size} bytes, ${count} DLLs imported, manifest and version complete")

# Signs UNSIGNED into SIGNED (Authenticode, SHA-256) with a throwaway self-signed
# certificate for "Tolvane Test Signer", made in WORK: no machine trusts it.
foreach(v OPENSSL OSSLSIGNCODE UNSIGNED SIGNED WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "SignFixture.cmake needs -D${v}=...")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${OPENSSL} req -x509 -newkey rsa:2048 -nodes -days 3650
                        -subj "/CN=Tolvane Test Signer" -keyout ${WORK}/key.pem
                        -out ${WORK}/cert.pem
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "making the test certificate failed:\n${log}")
endif()
file(REMOVE ${SIGNED})
execute_process(COMMAND ${OSSLSIGNCODE} sign -certs ${WORK}/cert.pem -key ${WORK}/key.pem
                        -h sha256 -n "Tolvane test driver" -in ${UNSIGNED} -out ${SIGNED}
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "signing ${UNSIGNED} failed:\n${log}")
endif()
file(REMOVE_RECURSE ${WORK})

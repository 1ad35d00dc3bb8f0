# Pipes urlparse_requests.jsonl through the urlparse tool and checks each
# answer line. Run as: cmake -DURLPARSE=<tool> -DDIR=<this dir> -P urlparse_check.cmake
execute_process(
  COMMAND ${URLPARSE}
  INPUT_FILE ${DIR}/urlparse_requests.jsonl
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 30)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "urlparse ended with ${status}: ${errors}")
endif()

# One regular expression a line, in order (answers are matched whole).
set(expected
  [[{"href":"https://User:Pw@quinar.tesbra.com/app/b\?q=1#F","protocol":"https:","username":"User","password":"Pw","host":"quinar.tesbra.com","hostname":"quinar.tesbra.com","port":"","pathname":"/app/b","search":"\?q=1","hash":"#F","origin":"https://quinar.tesbra.com"}]]
  [[{"href":"https://quinar.tesbra.com/app/x\?y","protocol":"https:","username":"","password":"","host":"quinar.tesbra.com","hostname":"quinar.tesbra.com","port":"","pathname":"/app/x","search":"\?y","hash":"","origin":"https://quinar.tesbra.com"}]]
  [[{"href":"mailto:someone@example.com","protocol":"mailto:","username":"","password":"","host":"","hostname":"","port":"","pathname":"someone@example.com","search":"","hash":"","origin":"null"}]]
  [[{"failure":true}]]
  [[{"failure":true}]]
  [[{"error":"[^"]+"}]]
  [[{"error":"\\"input\\" must be a string"}]]
  [[{"error":"the request is not a JSON object"}]]
  [[{"href":"blob:https://quinar.tesbra.com/1234",.*"origin":"https://quinar.tesbra.com"}]]
)

string(REGEX REPLACE "\n$" "" output "${output}")
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
list(LENGTH lines got)
list(LENGTH expected want)
if(NOT got EQUAL want)
  message(FATAL_ERROR "urlparse wrote ${got} lines for ${want} requests:\n${output}")
endif()
math(EXPR last "${want} - 1")
foreach(i RANGE ${last})
  list(GET lines ${i} line)
  list(GET expected ${i} pattern)
  if(NOT line MATCHES "^${pattern}$")
    math(EXPR number "${i} + 1")
    message(FATAL_ERROR "answer ${number} is\n  ${line}\nexpected to match\n  ${pattern}")
  endif()
endforeach()
message(STATUS "urlparse answered all ${want} requests as expected")

# desktop_exec_argument(OUT PATH): PATH written as one argument of a desktop entry's Exec key.
# As the desktop-entry format says: % is doubled; an argument with any character beyond the
# plainly safe ones is put in double quotes, inside which " ` $ and \ take a backslash; then,
# since the key's value is a string whose escapes are read first, each backslash is doubled
# and line breaks and tabs are written as \n, \t and \r.
function(desktop_exec_argument out path)
  string(REPLACE "%" "%%" argument "${path}")
  if(argument MATCHES "[^A-Za-z0-9_./+,:=@%-]")
    string(REPLACE "\\" "\\\\" argument "${argument}")
    string(REPLACE "\"" "\\\"" argument "${argument}")
    string(REPLACE "`" "\\`" argument "${argument}")
    string(REPLACE "$" "\\$" argument "${argument}")
    set(argument "\"${argument}\"")
  endif()
  string(REPLACE "\\" "\\\\" argument "${argument}")
  string(REPLACE "\n" "\\n" argument "${argument}")
  string(REPLACE "\t" "\\t" argument "${argument}")
  string(REPLACE "\r" "\\r" argument "${argument}")
  set(${out} "${argument}" PARENT_SCOPE)
endfunction()

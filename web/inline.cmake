# Writes the page as one self-contained file: the page's markup with its style sheet, the engine's
# module (the WebAssembly inside it), the engine's side and the page's script written into it where
# the markup links them; a script keeps its id, by which the page finds its text for a worker.
# cmake -DMARKUP=index.html -DSTYLE=page.css -DMODULE=taluvex.js -DSCREEN=screen.js -DSCRIPT=page.js
#   -DOUT=file -P inline.cmake
file(READ ${MARKUP} page)

# Replaces the one tag that links a file with the file's text in an element of its own, which opens
# with the attributes given.
function(inline tag element attributes path)
  file(READ ${path} text)
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "</${element}" closes)
  string(FIND "${lower}" "<!--" comments)
  if(NOT closes EQUAL -1 OR NOT comments EQUAL -1)
    message(FATAL_ERROR "${path} cannot be written into a <${element}> element as it is")
  endif()
  string(FIND "${page}" "${tag}" at)
  string(FIND "${page}" "${tag}" last REVERSE)
  if(at EQUAL -1 OR NOT at EQUAL last)
    message(FATAL_ERROR "${MARKUP} must link ${path} exactly once, as ${tag}")
  endif()
  string(REPLACE "${tag}" "<${element}${attributes}>\n${text}</${element}>" page "${page}")
  set(page "${page}" PARENT_SCOPE)
endfunction()

inline("<link rel=\"stylesheet\" href=\"page.css\">" style "" ${STYLE})
inline("<script id=\"engine\" src=\"taluvex.js\"></script>" script " id=\"engine\"" ${MODULE})
inline("<script id=\"screen-side\" src=\"screen.js\"></script>" script " id=\"screen-side\"" ${SCREEN})
inline("<script src=\"page.js\"></script>" script "" ${SCRIPT})
file(WRITE ${OUT} "${page}")

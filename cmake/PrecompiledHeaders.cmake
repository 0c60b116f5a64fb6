# Headers that nearly every file of a target parses, precompiled once per
# target: the standard library's containers, Qt's strings, the JSON library
# and GoogleTest. They take most of the build's time, the sanitizer build's
# above all.
option(TESSARY_PCH "Precompile the headers most files include" ON)

# tessary_precompile_headers(TARGET [QT] [JSON] [GTEST] [WIDGETS])
function(tessary_precompile_headers target)
  if(NOT TESSARY_PCH)
    return()
  endif()
  cmake_parse_arguments(PCH "QT;JSON;GTEST;WIDGETS" "" "" ${ARGN})
  set(headers <algorithm> <atomic> <chrono> <cmath> <cstdint> <functional> <map> <memory> <mutex>
              <optional> <string> <vector>)
  if(PCH_QT)
    list(APPEND headers <QByteArray> <QDir> <QFile> <QFileInfo> <QObject> <QString> <QStringList> <QUrl>)
  endif()
  if(PCH_JSON)
    list(APPEND headers <nlohmann/json.hpp>)
  endif()
  if(PCH_GTEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  if(PCH_WIDGETS)
    list(APPEND headers <QApplication> <QWidget>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

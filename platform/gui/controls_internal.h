#pragma once
// What the controls' own files (controls.cpp, controlbuttons.cpp, controledits.cpp,
// controllists.cpp) share. None of it is for the controls' callers, who have controls.h.
#include <QString>
#include <string>

namespace gui::detail {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }

}  // namespace gui::detail

#pragma once
// "Skill editor" followed by the author credit: the application title, the window caption and
// the caption of every error box.
inline constexpr const char* ApplicationTitle = "Skill editor - by the Skill Table Editor team";

# The Debian package made by `cpack -G DEB` (see package.sh). Included by the top
# CMakeLists.txt after packaging/, so it packs what the install rules there install.
set(CPACK_PACKAGE_NAME skilleditor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Skill Table Editor developers")
set(CPACK_PACKAGE_CONTACT "Skill Table Editor developers <skilleditor@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor of the skill tables of a game client")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop editor for three skill data tables of a game client:
SkillName-e.dat (skill names and descriptions), SkillGrp.dat (costs,
range, timing, flags, animation and icon names) and SkillSoundGrp.dat
(sounds). It decodes and encodes the client files with an external
codec tool, which is not part of this package.
.
The skilltable command checks and converts the same tables without a
window.")
set(CPACK_STRIP_FILES ON)
# Directories 0755 whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SKILLEDITOR_HOMEPAGE})
# Dependencies come from the shared libraries the programs link (dpkg-shlibdeps), never by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Names and descriptions of localized clients are shown with the system's fonts: these cover
# Chinese, Japanese and Korean, and the scripts of the other clients. run.sh installs what this
# line names (tools/ensure-packages.sh reads it).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-noto-core")

set(CPACK_GENERATOR DEB)
include(CPack)

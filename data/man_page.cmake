# Copies a man page and names the project's version in its title line, so
# that a new version reaches every page without anyone editing them. The
# source's title line names the source as "NUVA" alone.
#
#     cmake -DSOURCE=PAGE -DOUTPUT=FILE -DVERSION=X.Y -P man_page.cmake
file(READ ${SOURCE} text)
set(text "\n${text}")
string(REGEX REPLACE "(\n\\.TH [^\n]*)\"NUVA\"" "\\1\"NUVA ${VERSION}\"" stamped "${text}")
if(stamped STREQUAL text)
  message(FATAL_ERROR "${SOURCE}: no .TH line naming the source as \"NUVA\"")
endif()
string(SUBSTRING "${stamped}" 1 -1 stamped)
file(WRITE ${OUTPUT} "${stamped}")

# cmake -DTEMPLATE=<page.html.in> -DFRAGMENT=<datalogger.html> -DGENERATION=<text> -DOUTPUT=<page.html>
#       -P MakeHelpPage.cmake
# Writes one datalogger generation's help page: the chapters both generations share, with the
# generation's name and its own datalogger section put in.
file(READ ${FRAGMENT} HELP_DATALOGGER)
set(HELP_GENERATION "${GENERATION}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)

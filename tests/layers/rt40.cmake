# The first-generation datalogger's protocol sees no widget, dialog, table, Corvel or data module.
ventrix_include_probe(rt40_protocol_builds USING QVNDLog_RT40_Protocol
    INCLUDE "\"plugins/QVNDLog_RT40/QVNDLog_RT40_Protocol.h\"")
foreach(_probe
        "widgets;<QWidget>"
        "dialogs;\"platform/ui/Dialogs.h\""
        "corvel_api;\"common/CorvelInterface.h\""
        "corvel;\"common/CorvelConstants.h\""
        "table;\"platform/db/Table.h\""
        "datamodule;\"plugins/QVNDLog_RT40/QVNDLog_RT40_DataModule.h\"")
    list(GET _probe 0 _name)
    list(GET _probe 1 _header)
    ventrix_include_probe(rt40_protocol_${_name}_not_found USING QVNDLog_RT40_Protocol
        INCLUDE "\"plugins/QVNDLog_RT40/QVNDLog_RT40_Protocol.h\"" FORBIDDEN ${_header})
endforeach()

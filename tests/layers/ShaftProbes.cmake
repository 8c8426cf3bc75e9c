# The QXV protocol sees no widgets, dialogs, tables, Corvel or data module (included from this folder's
# CMakeLists.txt).
set(_qxv "\"plugins/QVNShaft_QXV/QVNShaft_QXV_Protocol.h\"")
ventrix_include_probe(qxv_protocol_builds USING QVNShaft_QXV_Protocol INCLUDE ${_qxv})
ventrix_include_probe(qxv_protocol_widgets_not_found USING QVNShaft_QXV_Protocol INCLUDE ${_qxv}
    FORBIDDEN "<QWidget>")
ventrix_include_probe(qxv_protocol_dialogs_not_found USING QVNShaft_QXV_Protocol INCLUDE ${_qxv}
    FORBIDDEN "\"platform/ui/Dialogs.h\"")
ventrix_include_probe(qxv_protocol_corvel_api_not_found USING QVNShaft_QXV_Protocol INCLUDE ${_qxv}
    FORBIDDEN "\"common/CorvelInterface.h\"")
ventrix_include_probe(qxv_protocol_table_not_found USING QVNShaft_QXV_Protocol INCLUDE ${_qxv}
    FORBIDDEN "\"platform/db/Table.h\"")

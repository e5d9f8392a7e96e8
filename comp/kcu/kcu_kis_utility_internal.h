#pragma once
// Helpers the synthesis report sources share.
class CMP_FACADE;
class KCU_FRAMEWORK;
class RDB_FOLDER_OBJECT;
class RDB_OBJECT;

// The tool report's current folder; null without a facade, report or folder.
RDB_FOLDER_OBJECT *kcu_kis_current_folder(CMP_FACADE *facade);
// Files the panel (freed when refused) and, once filed, gives it the debug
// name as its creator module. True when filed.
bool kcu_kis_add_panel(RDB_FOLDER_OBJECT *folder, RDB_OBJECT *panel, const KCU_FRAMEWORK *framework);
// The settings folder of the folder (made when missing) with the
// default-parameter table when asked for and there is one, then the
// source-files table in the folder; the two texts are the internal errors of
// a missing settings folder and a missing source-files table.
void kcu_kis_add_parameter_and_files_tables(KCU_FRAMEWORK *framework, RDB_FOLDER_OBJECT *folder,
                                            bool with_parameters, const char *settings_check,
                                            const char *files_check);

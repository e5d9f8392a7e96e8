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

// Placeholders until the data files land; delete this file when they do.
#include "export/DataFiles.h"

namespace kx {
void cmdSave_Click(App&) {}
void frmSaveData_Load(App&) {}
void frmSaveData_Unload(App&) {}
void cmdSaveMeasMX_Click(App&) {}
void cmdSaveList_Click(App&) {}
void cmdSaveBlock_Click(App&) {}
void cmdSaveCsv_Click(App&) {}
void SaveMeasMX(App&) {}
void SaveDataList(App&) {}
void SaveDataBlock(App&) {}
}  // namespace kx

#pragma once
// Measured-data files (*.kxd) and the Save Data window frmSaveData.

#include <string>

#include "app/App.h"

namespace kx {

void cmdSave_Click(App& app);  // main window "Save Data"
void frmSaveData_Load(App& app);
void frmSaveData_Unload(App& app);
void cmdSaveMeasMX_Click(App& app);
void cmdSaveList_Click(App& app);
void cmdSaveBlock_Click(App& app);
void cmdSaveCsv_Click(App& app);
void SaveMeasMX(App& app);
void SaveDataList(App& app);
void SaveDataBlock(App& app);

}  // namespace kx

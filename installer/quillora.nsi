; The Windows setup program: one folder under Program Files holding the program, its conversion
; component and its help file (the program finds both beside itself) and the help pages that the
; About box's link opens (help\), a Start-menu shortcut and
; an uninstaller that Windows lists under its installed programs. /S installs or removes
; silently; /D=<folder> chooses another folder.
;
; makensis -DVERSION=<x.y.z> -DBIN_DIR=<the build's bin folder> -DOUTFILE=<setup.exe>
; A 64-bit setup program for the 64-bit program: it needs no 32-bit layer on the machine.
Target amd64-unicode
SetCompressor /SOLID lzma

!define APP "Quillora"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APP}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP} ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${APP}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  ; The program is 64-bit: its folder and its registry entries are the 64-bit ones.
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "${APP}"
  SetOutPath "$INSTDIR"
  File "${BIN_DIR}/quillora.exe"
  File "${BIN_DIR}/nkf32.dll"
  File "${BIN_DIR}/quillora.CHM"
  SetOutPath "$INSTDIR\help"
  File "${BIN_DIR}/help/*.html"
  File "${BIN_DIR}/help/style.css"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\quillora.exe" "" "$INSTDIR\quillora.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillora.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\quillora.exe"
  Delete "$INSTDIR\nkf32.dll"
  Delete "$INSTDIR\quillora.CHM"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$INSTDIR\help\index.html"
  Delete "$INSTDIR\help\drop.html"
  Delete "$INSTDIR\help\naming.html"
  Delete "$INSTDIR\help\charset.html"
  Delete "$INSTDIR\help\questions.html"
  Delete "$INSTDIR\help\overwrite.html"
  Delete "$INSTDIR\help\style.css"
  RMDir "$INSTDIR\help"
  ; Only an empty folder goes: files the user put there stay.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APP}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

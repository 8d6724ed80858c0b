; The Windows installer: quillon-setup-<version>.exe, made by makensis from the Windows build
; (cmake/WindowsInstaller.cmake gives the defines and writes the file lists).
;
;   /S                silent
;   /CurrentUser      for the current user only (the default; no administrator rights needed)
;   /AllUsers         for every user of the computer (needs administrator rights)
;   /D=FOLDER         where to install; last on the command line, without quotes
;
; The uninstaller removes exactly the files the installer put there, its shortcuts and its
; registry entries. Whatever else is in the folder stays: the settings file (Brisolt.ini), the
; reference sets and the hand history live beside the programs when that folder is writable,
; and they belong to the user.
;
; Defines: VERSION, OUTFILE, FILES (File lines), DELETES (Delete lines), SHORTCUTS and
; UNSHORTCUTS (the Start menu entries), LICENSE.

; A 64-bit installer for 64-bit programs (it also runs where no 32-bit Windows layer is installed).
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCT "Quillon"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillon"
!define QUILLON_KEY "Software\Quillon"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
; An earlier installation decides the mode and the folder (also the uninstaller's mode).
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${QUILLON_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${QUILLON_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include x64.nsh
!include LogicLib.nsh

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ; The mode's default folder must not replace a folder given with /D=.
  StrCpy $0 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; The registry root of the chosen mode: HKLM for every user, HKCU for one.
!macro WriteModeKeys
  ${If} $MultiUser.InstallMode == "AllUsers"
    WriteRegStr HKLM "${QUILLON_KEY}" "InstallMode" "AllUsers"
    WriteRegStr HKLM "${QUILLON_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /AllUsers'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /AllUsers /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${Else}
    WriteRegStr HKCU "${QUILLON_KEY}" "InstallMode" "CurrentUser"
    WriteRegStr HKCU "${QUILLON_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /CurrentUser'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /CurrentUser /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${EndIf}
!macroend

Section "Quillon" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  !include "${SHORTCUTS}"
  !insertmacro WriteModeKeys
SectionEnd

Section "Uninstall"
  !include "${DELETES}"
  Delete "$INSTDIR\Uninstall.exe"
  !include "${UNSHORTCUTS}"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  ; Only when empty: the user's settings, references and history keep the folder.
  RMDir "$INSTDIR"
  ${If} $MultiUser.InstallMode == "AllUsers"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegValue HKLM "${QUILLON_KEY}" "InstallMode"
    DeleteRegValue HKLM "${QUILLON_KEY}" "InstallLocation"
    DeleteRegKey /ifempty HKLM "${QUILLON_KEY}"
  ${Else}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegValue HKCU "${QUILLON_KEY}" "InstallMode"
    DeleteRegValue HKCU "${QUILLON_KEY}" "InstallLocation"
    DeleteRegKey /ifempty HKCU "${QUILLON_KEY}"
  ${EndIf}
SectionEnd

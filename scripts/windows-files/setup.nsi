; The setup program of Tolm Export for Windows, made by scripts/windows with
; Debian's makensis:
;   makensis -WX -DVERSION=1.0 -DFILE_VERSION=1.0.0.0 -DCOPYRIGHT=<text>
;     -DPACKAGE=<the package's folder> -DSIZE_KB=<its size>
;     -DREMOVE=<its files' removal, .nsh> -DICON=<the program's .ico>
;     -DWIZARD_BITMAP=<the welcome and finish pages' picture, .bmp>
;     -DOUTFILE=<the setup> setup.nsi
;
; It installs for the current user, without administrator rights, into a
; folder the user can write to (Tolm.ini lives beside the program and the
; program rewrites it): %LOCALAPPDATA%\Programs\Tolm Export unless told
; otherwise on the folder page or with /D= (silent mode: /S). Installing
; over an earlier version first removes that version's files with its own
; uninstaller; Tolm.ini, the export journal and whatever else the user put
; in the folder stay, byte for byte. Exit status: 0 installed, 1 cancelled,
; 2 refused (the program is open, the folder cannot be written, the
; Tolm.ini to copy is not there).
;
; The office's Tolm.ini: a page after the folder's (skipped when the folder
; has one already) picks the file the office already uses; in silent mode
; /INI=<file> names it. It is copied beside the program byte for byte,
; never over a Tolm.ini that is there.

Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include nsDialogs.nsh
!include FileFunc.nsh

!define PRODUCT "Tolm Export"
!define EXE "TolmExport.exe"
!define UNINSTALLER "Disinstalla.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TolmExport"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=1040 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1040 "FileDescription" "Installazione di ${PRODUCT}"
VIAddVersionKey /LANG=1040 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1040 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1040 "LegalCopyright" "${COPYRIGHT}"

; The Tolm.ini to copy beside the program; empty for none.
Var IniSource
Var IniField

!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"

!define MUI_DIRECTORYPAGE_TEXT_TOP "Tolm Export tiene le impostazioni (Tolm.ini) e il registro delle esportazioni (TolmRegistro.csv) nella sua cartella: sceglierne una in cui l'utente può scrivere, non in Programmi (C:\Program Files). Per aggiornare una versione già installata, lasciare la sua cartella: Tolm.ini e il registro restano come sono."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
Page custom SettingsPage SettingsPageLeave
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Avvia Tolm Export"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Tolm Export sarà rimosso da questa cartella. Le impostazioni (Tolm.ini) e il registro delle esportazioni (TolmRegistro.csv) restano nella cartella, come ogni altro file che non fa parte del programma."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Italian"

; $0 = 1 while the program of $INSTDIR runs: Windows keeps a running
; program's file from being opened for writing.
!macro PROGRAM_RUNNING un
Function ${un}ProgramRunning
  StrCpy $0 0
  ${If} ${FileExists} "$INSTDIR\${EXE}"
    ClearErrors
    FileOpen $1 "$INSTDIR\${EXE}" a
    ${If} ${Errors}
      StrCpy $0 1
    ${Else}
      FileClose $1
    ${EndIf}
  ${EndIf}
FunctionEnd
!macroend
!insertmacro PROGRAM_RUNNING ""
!insertmacro PROGRAM_RUNNING "un."

; $0 = 1 when a file can be made in $INSTDIR (made here if missing).
Function FolderWritable
  StrCpy $0 0
  ClearErrors
  CreateDirectory "$INSTDIR"
  FileOpen $1 "$INSTDIR\TolmExport-setup.tmp" w
  ${IfNot} ${Errors}
    FileClose $1
    Delete "$INSTDIR\TolmExport-setup.tmp"
    StrCpy $0 1
  ${EndIf}
FunctionEnd

; Asks to close the program while it runs; $0 = 1 when it still runs (the
; user gave up, or silent mode).
Function AskToClose
  ${Do}
    Call ProgramRunning
    ${If} $0 = 0
      Return
    ${EndIf}
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Tolm Export è aperto: chiuderlo prima di installare.$\r$\n$\r$\nChiudere il programma e premere Riprova." /SD IDCANCEL IDRETRY`
      Return
    ${EndIf}
  ${Loop}
FunctionEnd

Function CannotWrite
  MessageBox MB_OK|MB_ICONSTOP "Impossibile scrivere nella cartella$\r$\n$INSTDIR$\r$\n$\r$\nScegliere una cartella in cui l'utente può scrivere (non in Programmi): Tolm Export tiene accanto a sé le impostazioni, Tolm.ini." /SD IDOK
FunctionEnd

Function DirectoryLeave
  Call AskToClose
  ${If} $0 = 1
    Abort
  ${EndIf}
  Call FolderWritable
  ${If} $0 = 0
    Call CannotWrite
    Abort
  ${EndIf}
FunctionEnd

; The page of the office's Tolm.ini: a file name and a button to browse.
Function SettingsPage
  ${If} ${FileExists} "$INSTDIR\Tolm.ini"
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Impostazioni dello studio" "Il file Tolm.ini che lo studio usa già"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 52u "Tolm Export legge le impostazioni dal file Tolm.ini accanto al programma. Scegliere il Tolm.ini che lo studio usa già, quello del vecchio programma o uno sul server: sarà copiato così com'è nella cartella$\r$\n$INSTDIR$\r$\n$\r$\nSi può lasciare vuoto e mettere Tolm.ini nella cartella più tardi."
  Pop $0
  ${NSD_CreateText} 0 60u 250u 12u "$IniSource"
  Pop $IniField
  ${NSD_CreateBrowseButton} 255u 59u 45u 14u "Sfoglia..."
  Pop $0
  ${NSD_OnClick} $0 BrowseSettings
  ${NSD_SetFocus} $IniField
  nsDialogs::Show
FunctionEnd

Function BrowseSettings
  ${NSD_GetText} $IniField $1
  nsDialogs::SelectFileDialog open "$1" "Tolm.ini|Tolm.ini|File di impostazioni (*.ini)|*.ini|Tutti i file (*.*)|*.*"
  Pop $1
  ${If} $1 != ""
    ${NSD_SetText} $IniField $1
  ${EndIf}
FunctionEnd

Function SettingsPageLeave
  ${NSD_GetText} $IniField $IniSource
  ${If} $IniSource != ""
  ${AndIfNot} ${FileExists} "$IniSource"
    MessageBox MB_OK|MB_ICONEXCLAMATION "Il file$\r$\n$IniSource$\r$\nnon esiste. Sceglierne un altro, o lasciare vuoto." /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

; The finish page starts the program only when it has a Tolm.ini.
Function FinishShow
  ${IfNot} ${FileExists} "$INSTDIR\Tolm.ini"
    ${NSD_Uncheck} $mui.FinishPage.Run
    ${NSD_SetText} $mui.FinishPage.Text "Tolm Export è installato, ma nella cartella$\r$\n$INSTDIR$\r$\nnon c'è ancora Tolm.ini: metterlo accanto a TolmExport.exe prima di avviare il programma."
  ${EndIf}
FunctionEnd

Section "Tolm Export" SecProgram
  SectionIn RO
  ; Silent mode has no folder page: the same checks, before any change.
  ${If} $IniSource != ""
  ${AndIfNot} ${FileExists} "$IniSource"
    MessageBox MB_OK|MB_ICONSTOP "Il file di impostazioni$\r$\n$IniSource$\r$\nnon esiste. Nulla è stato cambiato." /SD IDOK
    Abort
  ${EndIf}
  Call ProgramRunning
  ${If} $0 = 1
    MessageBox MB_OK|MB_ICONSTOP "Tolm Export è aperto: chiuderlo prima di installare. Nulla è stato cambiato." /SD IDOK
    Abort
  ${EndIf}
  Call FolderWritable
  ${If} $0 = 0
    Call CannotWrite
    Abort
  ${EndIf}
  ; The earlier version's files go first, removed by its own uninstaller,
  ; which leaves Tolm.ini and the journal.
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    DetailPrint "Rimozione della versione precedente"
    ExecWait '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
  ${EndIf}
  SetOutPath "$INSTDIR"
  File /r "${PACKAGE}\*.*"
  ${If} $IniSource != ""
    ${If} ${FileExists} "$INSTDIR\Tolm.ini"
      DetailPrint "Nella cartella c'è già Tolm.ini: resta com'è."
    ${Else}
      DetailPrint "Copia di $IniSource"
      ClearErrors
      CopyFiles /SILENT "$IniSource" "$INSTDIR\Tolm.ini"
      ${If} ${Errors}
        MessageBox MB_OK|MB_ICONEXCLAMATION "Impossibile copiare$\r$\n$IniSource$\r$\nnella cartella del programma: mettere Tolm.ini accanto a TolmExport.exe a mano." /SD IDOK
      ${EndIf}
    ${EndIf}
  ${EndIf}
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "Collegamento sul desktop" SecDesktop
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
SectionEnd

Function .onInit
  ; /INI=<file>: the office's Tolm.ini, a path of its own (the setup's
  ; working folder changes while it installs).
  ${GetOptions} $CMDLINE "/INI=" $IniSource
  ${If} $IniSource != ""
    GetFullPathName $0 $IniSource
    ${If} $0 != ""
      StrCpy $IniSource $0
    ${EndIf}
  ${EndIf}
  ; An install over an earlier one keeps its desktop shortcut.
  ${If} ${FileExists} "$DESKTOP\${PRODUCT}.lnk"
    SectionSetFlags ${SecDesktop} ${SF_SELECTED}
  ${EndIf}
  Call AskToClose
  ${If} $0 = 1
    Abort
  ${EndIf}
FunctionEnd

Function un.onInit
  Call un.ProgramRunning
  ${If} $0 = 1
    MessageBox MB_OK|MB_ICONSTOP "Tolm Export è aperto: chiuderlo prima di disinstallarlo. Nulla è stato cambiato." /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; The package's own files and folders, as scripts/windows listed them.
  !include "${REMOVE}"
  Delete "$INSTDIR\${UNINSTALLER}"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The folder goes only when nothing else is left in it.
  RMDir "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\*.*"
    DetailPrint "Restano in $INSTDIR le impostazioni (Tolm.ini), il registro delle esportazioni (TolmRegistro.csv) e gli altri file non del programma."
  ${EndIf}
SectionEnd

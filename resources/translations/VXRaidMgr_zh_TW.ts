<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>AboutWindow</name>
    <message>
        <source>OK button</source>
        <translation>確定按鈕</translation>
    </message>
</context>
<context>
    <name>ButtonBackupPage</name>
    <message>
        <source>Program Path:</source>
        <translation>程式路徑:</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>瀏覽(&amp;B)</translation>
    </message>
    <message>
        <source>Program Arguments:</source>
        <translation>程式參數:</translation>
    </message>
    <message>
        <source>Apply the backup program settings...</source>
        <translation>套用備份程式設定...</translation>
    </message>
    <message>
        <source>Cancel the backup program settings...</source>
        <translation>取消備份程式設定...</translation>
    </message>
    <message>
        <source>Select backup program file</source>
        <translation>選擇備份程式檔案</translation>
    </message>
    <message>
        <source>execution file</source>
        <translation>執行檔</translation>
    </message>
    <message>
        <source>The backup program path is empty. Please fill the path.</source>
        <translation>備份程式路徑為空白。請填寫路徑。</translation>
    </message>
    <message>
        <source>The backup program argument is empty. Please fill the argument.</source>
        <translation>備份程式參數為空白。請填寫參數。</translation>
    </message>
    <message>
        <source>Apply the button backup settings successfully.</source>
        <translation>已成功套用一鍵備份設定。</translation>
    </message>
    <message>
        <source>Fail to write the button backup settings! The previous settings are kept.</source>
        <translation>無法寫入一鍵備份設定！保留先前的設定。</translation>
    </message>
</context>
<context>
    <name>CVXRaidAPI</name>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>OK button</source>
        <translation>確定按鈕</translation>
    </message>
    <message>
        <source>Disk</source>
        <translation>磁碟</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>控制器</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>連接埠</translation>
    </message>
    <message>
        <source>Unused</source>
        <translation>未使用</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>資訊</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>組態</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>This program is protected by copyright law. All rights reserved.</source>
        <translation>本程式受著作權法保護。保留所有權利。</translation>
    </message>
    <message>
        <source>RAID and Disk Information</source>
        <translation>RAID 與磁碟資訊</translation>
    </message>
    <message>
        <source>Event Log Viewer</source>
        <translation>事件記錄檢視器</translation>
    </message>
    <message>
        <source>Basic RAID Configuration</source>
        <translation>基本 RAID 組態</translation>
    </message>
    <message>
        <source>SMART Information</source>
        <translation>SMART 資訊</translation>
    </message>
    <message>
        <source>Email Notification and Event Settings</source>
        <translation>電子郵件通知與事件設定</translation>
    </message>
    <message>
        <source>Advanced RAID Configuration</source>
        <translation>進階 RAID 組態</translation>
    </message>
    <message>
        <source>Firmware Information</source>
        <translation>韌體資訊</translation>
    </message>
    <message>
        <source>System Information</source>
        <translation>系統資訊</translation>
    </message>
    <message>
        <source>No Controller</source>
        <translation>無控制器</translation>
    </message>
    <message>
        <source>Configure RAID</source>
        <translation>設定 RAID</translation>
    </message>
    <message>
        <source>Support Password</source>
        <translation>啟用密碼</translation>
    </message>
    <message>
        <source>New Volume</source>
        <translation>新磁碟區</translation>
    </message>
    <message>
        <source>No RAID!</source>
        <translation>沒有 RAID！</translation>
    </message>
    <message>
        <source>Spare</source>
        <translation>備援碟</translation>
    </message>
    <message>
        <source>One button Backup Settings</source>
        <translation>一鍵備份設定</translation>
    </message>
    <message>
        <source>Bad</source>
        <translation>損壞</translation>
    </message>
    <message>
        <source>Unauthorized copying or distribution of this program is prohibited.</source>
        <translation>禁止未經授權複製或散佈本程式。</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>套用(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>取消(&amp;C)</translation>
    </message>
    <message>
        <source>Apply the specified RAID configuration...</source>
        <translation>套用指定的 RAID 組態...</translation>
    </message>
    <message>
        <source>Cancel the specified RAID configuration...</source>
        <translation>取消指定的 RAID 組態...</translation>
    </message>
    <message>
        <source>The previous RAID Configuration has not finished yet.
Please do it again when the previous RAID Configuration has finished.</source>
        <translation>上一次 RAID 組態尚未完成。
請在上一次 RAID 組態完成後再執行。</translation>
    </message>
    <message>
        <source>The deleted RAID(s) have the password.
You could NOT uncheck it and should enter the password.</source>
        <translation>要刪除的 RAID 設有密碼。
不能取消勾選，必須輸入密碼。</translation>
    </message>
    <message>
        <source>Please enter the following characters for the password.</source>
        <translation>密碼請使用下列字元。</translation>
    </message>
    <message>
        <source>Please enter the password of the deleted RAID(s) before doing the RAID configuration.</source>
        <translation>執行 RAID 組態前，請輸入要刪除的 RAID 的密碼。</translation>
    </message>
    <message>
        <source>The password is wrong. Please enter the correct password for the deleted RAID(s).</source>
        <translation>密碼錯誤。請輸入要刪除的 RAID 的正確密碼。</translation>
    </message>
    <message>
        <source>The password is too long. Please enter at most 8 characters for the password.</source>
        <translation>密碼太長。密碼最多 8 個字元。</translation>
    </message>
    <message>
        <source>RAID 0</source>
        <translation>RAID 0</translation>
    </message>
    <message>
        <source>RAID 1</source>
        <translation>RAID 1</translation>
    </message>
    <message>
        <source>LARGE</source>
        <translation>大容量</translation>
    </message>
    <message>
        <source>RAID 3</source>
        <translation>RAID 3</translation>
    </message>
    <message>
        <source>CLONE</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>RAID 5</source>
        <translation>RAID 5</translation>
    </message>
    <message>
        <source>RAID 10</source>
        <translation>RAID 10</translation>
    </message>
    <message>
        <source>DELETE ALL RAID</source>
        <translation>刪除所有 RAID</translation>
    </message>
    <message>
        <source>Broken</source>
        <translation>損毀</translation>
    </message>
    <message>
        <source>Degraded</source>
        <translation>降級</translation>
    </message>
    <message>
        <source>Rebuilding</source>
        <translation>重建中</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Expansion</source>
        <translation>擴充中</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>備份中</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>編號</translation>
    </message>
    <message>
        <source>Raid Name</source>
        <translation>RAID 名稱</translation>
    </message>
    <message>
        <source>Raid Level</source>
        <translation>RAID 等級</translation>
    </message>
    <message>
        <source>Capacity</source>
        <translation>容量</translation>
    </message>
    <message>
        <source>Disk No.</source>
        <translation>磁碟編號</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>資訊</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>A member disk is plugged in.</source>
        <translation>成員磁碟已插入。</translation>
    </message>
    <message>
        <source>A member disk is unplugged.</source>
        <translation>成員磁碟已拔除。</translation>
    </message>
    <message>
        <source>The disk is plugged in.</source>
        <translation>磁碟已插入。</translation>
    </message>
    <message>
        <source>The disk is unplugged.</source>
        <translation>磁碟已拔除。</translation>
    </message>
    <message>
        <source> is in NORMAL state.</source>
        <translation> 處於正常狀態。</translation>
    </message>
    <message>
        <source> is in DEGRADED state.</source>
        <translation> 處於降級狀態。</translation>
    </message>
    <message>
        <source> is in BROKEN state.</source>
        <translation> 處於損毀狀態。</translation>
    </message>
    <message>
        <source> is in REBUILDING state.</source>
        <translation> 正在重建。</translation>
    </message>
    <message>
        <source> is in Backup state.</source>
        <translation> 正在備份。</translation>
    </message>
    <message>
        <source> has been rebuilt successfully.</source>
        <translation> 已成功重建。</translation>
    </message>
    <message>
        <source> is created.</source>
        <translation> 已建立。</translation>
    </message>
    <message>
        <source> is deleted.</source>
        <translation> 已刪除。</translation>
    </message>
    <message>
        <source>The rebuilding process is suspended.</source>
        <translation>重建程序已暫停。</translation>
    </message>
    <message>
        <source>The voltage is abnormal.</source>
        <translation>電壓異常。</translation>
    </message>
    <message>
        <source>The fan speed is abnormal.</source>
        <translation>風扇轉速異常。</translation>
    </message>
    <message>
        <source>The temperature is abnormal.</source>
        <translation>溫度異常。</translation>
    </message>
    <message>
        <source>This disk has the following error(s):</source>
        <translation>此磁碟有下列錯誤:</translation>
    </message>
    <message>
        <source>Access Disk Signature Error</source>
        <translation>存取磁碟簽章錯誤</translation>
    </message>
    <message>
        <source>Initialize RAID Info Sector Error</source>
        <translation>初始化 RAID 資訊磁區錯誤</translation>
    </message>
    <message>
        <source>PIO Read Error</source>
        <translation>PIO 讀取錯誤</translation>
    </message>
    <message>
        <source>PIO Write Error</source>
        <translation>PIO 寫入錯誤</translation>
    </message>
    <message>
        <source>Read Disk Log Error</source>
        <translation>讀取磁碟記錄錯誤</translation>
    </message>
    <message>
        <source>Read Disk SMART Info Error</source>
        <translation>讀取磁碟 SMART 資訊錯誤</translation>
    </message>
    <message>
        <source>Disk Damage Error</source>
        <translation>磁碟損壞錯誤</translation>
    </message>
    <message>
        <source>Bad Sector Error</source>
        <translation>壞磁區錯誤</translation>
    </message>
    <message>
        <source>Page 0 is NULL Member</source>
        <translation>頁 0 成員為空</translation>
    </message>
    <message>
        <source>Page 1 is NULL Member</source>
        <translation>頁 1 成員為空</translation>
    </message>
    <message>
        <source>Page 0 Damage Error</source>
        <translation>頁 0 損壞錯誤</translation>
    </message>
    <message>
        <source>Page 1 Damage Error</source>
        <translation>頁 1 損壞錯誤</translation>
    </message>
    <message>
        <source>Access Page 0 RAID Info Sector Error</source>
        <translation>存取頁 0 RAID 資訊磁區錯誤</translation>
    </message>
    <message>
        <source>Access Page 1 RAID Info Sector Error</source>
        <translation>存取頁 1 RAID 資訊磁區錯誤</translation>
    </message>
    <message>
        <source>Raw Read Error Rate</source>
        <translation>原始讀取錯誤率</translation>
    </message>
    <message>
        <source>Spin up Time</source>
        <translation>旋轉啟動時間</translation>
    </message>
    <message>
        <source>Start/Stop Count</source>
        <translation>啟動/停止次數</translation>
    </message>
    <message>
        <source>Reallocated sectors Count</source>
        <translation>重新配置磁區數</translation>
    </message>
    <message>
        <source>Seek Error Rate</source>
        <translation>搜尋錯誤率</translation>
    </message>
    <message>
        <source>Power-On Hours</source>
        <translation>通電時數</translation>
    </message>
    <message>
        <source>Spin Retry Count</source>
        <translation>旋轉重試次數</translation>
    </message>
    <message>
        <source>Device Power Cycle Count</source>
        <translation>裝置電源開關次數</translation>
    </message>
    <message>
        <source>Airflow Temperature</source>
        <translation>氣流溫度</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>溫度</translation>
    </message>
    <message>
        <source>Hardware ECC recovered</source>
        <translation>硬體 ECC 修復</translation>
    </message>
    <message>
        <source>Current Pending Sector Count</source>
        <translation>目前待處理磁區數</translation>
    </message>
    <message>
        <source>Uncorrectable Sector Count</source>
        <translation>無法修正磁區數</translation>
    </message>
    <message>
        <source>UltraDMA CRC Error Count</source>
        <translation>UltraDMA CRC 錯誤次數</translation>
    </message>
    <message>
        <source>Write Error Rate (Multi Zone Error Rate)</source>
        <translation>寫入錯誤率 (多區錯誤率)</translation>
    </message>
    <message>
        <source>Data Address Mark Errors</source>
        <translation>資料位址標記錯誤</translation>
    </message>
    <message>
        <source>The controller is not watched: the disk it is reached through is left alone, so its events are not seen and its pages do not show its present state.</source>
        <translation>此控制器未受監視：用於存取它的磁碟維持原狀未寫入，因此無法偵測其事件，頁面也不顯示其目前狀態。</translation>
    </message>
    <message>
        <source>Release the disk (unmount what is mounted from it, or stop the array, volume group or program that uses it) and the controller is watched again. A disk another program wrote during an exchange is written again only after the manager is restarted.</source>
        <translation>請釋放該磁碟 (卸載其上掛載的內容，或停止使用它的陣列、磁碟區群組或程式)，控制器隨後會重新受到監視。在通訊期間被其他程式寫入的磁碟，只有在重新啟動管理程式後才會再次寫入。</translation>
    </message>
    <message>
        <source>The controller is watched again: its disk is no longer left alone.</source>
        <translation>控制器重新受到監視：其磁碟不再維持原狀。</translation>
    </message>
    <message>
        <source>Not watched</source>
        <translation>未監視</translation>
    </message>
    <message>
        <source>A disk is left alone, so a RAID controller behind it cannot be found through it: once the disk is released, restart the manager to find the controller.</source>
        <translation>磁碟維持原狀未寫入，因此無法透過它找到其後的 RAID 控制器：釋放該磁碟後，請重新啟動管理程式以找到控制器。</translation>
    </message>
    <message>
        <source>Nothing was sent to %1: it is not watched, because the disk it is reached through is left alone.</source>
        <translation>未向%1傳送任何內容：用於存取它的磁碟維持原狀未寫入，因此它未受監視。</translation>
    </message>
</context>
<context>
    <name>ConfigurationAdvPage</name>
    <message>
        <source>Create RAID</source>
        <translation>建立 RAID</translation>
    </message>
    <message>
        <source>Delete RAID</source>
        <translation>刪除 RAID</translation>
    </message>
    <message>
        <source>You could NOT delete these RAIDs together since they have different passwords.
Please delete them one by one.</source>
        <translation>這些 RAID 的密碼不同，無法一起刪除。
請逐一刪除。</translation>
    </message>
    <message>
        <source>No RAID is selected for removal.</source>
        <translation>未選擇要刪除的 RAID。</translation>
    </message>
    <message>
        <source>Deleteing RAID will result in the specified volumes being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation>刪除 RAID 將刪除指定的磁碟區，資料將會遺失。
是否繼續？</translation>
    </message>
    <message>
        <source>The selected RAID has no disk left to remove it from.</source>
        <translation>所選 RAID 已沒有可移除的磁碟。</translation>
    </message>
    <message>
        <source>Too many disks are selected for building RAID 1. Please exactly select 2 disks for building RAID 1.</source>
        <translation>為建置 RAID 1 選擇的磁碟過多。建置 RAID 1 請恰好選擇 2 個磁碟。</translation>
    </message>
    <message>
        <source>Please choose at least 4 disks for Raid 10 and the number of the disks should be a multiple of two.</source>
        <translation>RAID 10 請至少選擇 4 個磁碟，且磁碟數量須為 2 的倍數。</translation>
    </message>
    <message>
        <source>The new volume has no capacity. Please choose its disks and its size again.</source>
        <translation>新磁碟區沒有容量。請重新選擇其磁碟和大小。</translation>
    </message>
    <message>
        <source>The new volume: %1 of %2, on %3.</source>
        <translation>新磁碟區：%2 的 %1，磁碟 %3。</translation>
    </message>
    <message>
        <source>Please enter the password for this newly created RAID before doing the RAID configuration.</source>
        <translation>執行 RAID 組態前，請為新建立的 RAID 輸入密碼。</translation>
    </message>
    <message>
        <source>Specifying a RAID configuration will result in the volumes on the specified disks being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation>指定 RAID 組態將刪除所選磁碟上的磁碟區，資料將會遺失。
是否繼續？</translation>
    </message>
    <message>
        <source>None of the disks of %1 is present, so it cannot be deleted.
Nothing was deleted: untick it to delete the other RAID volumes.</source>
        <translation>%1 的磁碟皆不存在，因此無法刪除。
未刪除任何內容：請取消勾選它以刪除其他 RAID 磁碟區。</translation>
    </message>
    <message>
        <source>%1 needs at least %2 disks with room for a new volume; this controller has %3.</source>
        <translation>%1 至少需要 %2 個有空間容納新磁碟區的磁碟；此控制器有 %3 個。</translation>
    </message>
    <message>
        <source>No RAID level can be chosen: a new volume needs at least 2 disks with room for it, and this controller has %1.</source>
        <translation>無法選擇 RAID 等級：新磁碟區至少需要 2 個有空間的磁碟，而此控制器只有 %1 個。</translation>
    </message>
</context>
<context>
    <name>ConfigurationPage</name>
    <message>
        <source>Please enter the password for this newly created RAID before doing the RAID configuration.</source>
        <translation>執行 RAID 組態前，請為新建立的 RAID 輸入密碼。</translation>
    </message>
    <message>
        <source>Specifying a basic RAID configuration will result in all previous volumes being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation>指定基本 RAID 組態將刪除先前所有的磁碟區，資料將會遺失。
是否繼續？</translation>
    </message>
    <message>
        <source>Selecting &lt;DELETE ALL RAID(s)&gt; will result in all previous volumes being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation>選擇 &lt;刪除所有 RAID&gt; 將刪除先前所有的磁碟區，資料將會遺失。
是否繼續？</translation>
    </message>
    <message>
        <source>Detect no RAID!</source>
        <translation>未偵測到 RAID！</translation>
    </message>
    <message>
        <source>To be deleted: %1</source>
        <translation>將刪除: %1</translation>
    </message>
    <message>
        <source>Not deleted, since none of their disks is present: %1</source>
        <translation>因其磁碟皆不存在而不會刪除: %1</translation>
    </message>
    <message>
        <source>Selecting &lt;DELETE ALL RAID(s)&gt; will result in the volumes named below being deleted and their data will be lost.</source>
        <translation>選擇 &lt;DELETE ALL RAID(s)&gt; 將刪除下列磁碟區，其資料將會遺失。</translation>
    </message>
    <message>
        <source>Do you want to continue it?</source>
        <translation>是否繼續?</translation>
    </message>
    <message>
        <source>None of the listed RAID volumes can be deleted, since none of their disks is present: %1</source>
        <translation>列出的 RAID 磁碟區皆無法刪除，因為其磁碟皆不存在: %1</translation>
    </message>
    <message>
        <source>To be deleted on Controller %1: %2</source>
        <translation>將從控制器 %1 刪除: %2</translation>
    </message>
</context>
<context>
    <name>EmailPage</name>
    <message>
        <source>Disk Inserted</source>
        <translation>磁碟插入</translation>
    </message>
    <message>
        <source>Rebuilding process finishes</source>
        <translation>重建完成</translation>
    </message>
    <message>
        <source>A new RAID is created</source>
        <translation>建立新 RAID</translation>
    </message>
    <message>
        <source>RAID in degrade mode</source>
        <translation>RAID 降級</translation>
    </message>
    <message>
        <source>The temperature is abnormal</source>
        <translation>溫度異常</translation>
    </message>
    <message>
        <source>The voltage is abnormal</source>
        <translation>電壓異常</translation>
    </message>
    <message>
        <source>The fan speed is abnormal</source>
        <translation>風扇轉速異常</translation>
    </message>
    <message>
        <source>Disk unplugged</source>
        <translation>磁碟拔除</translation>
    </message>
    <message>
        <source>A RAID is deleted</source>
        <translation>RAID 被刪除</translation>
    </message>
    <message>
        <source>RAID in broken mode</source>
        <translation>RAID 損毀</translation>
    </message>
    <message>
        <source>Rebuilding process fails</source>
        <translation>重建失敗</translation>
    </message>
    <message>
        <source>Data Read/write fails</source>
        <translation>資料讀寫失敗</translation>
    </message>
    <message>
        <source>SMTP Server Name:</source>
        <translation>SMTP 伺服器名稱:</translation>
    </message>
    <message>
        <source>Please enter your mail server name, such as &apos;smtp.mailhost.example&apos;.</source>
        <translation>請輸入郵件伺服器名稱，例如 &apos;smtp.mailhost.example&apos;。</translation>
    </message>
    <message>
        <source>SMTP Server Port:</source>
        <translation>SMTP 伺服器連接埠:</translation>
    </message>
    <message>
        <source>Please enter your mail server port number, normally it is &apos;25&apos;.</source>
        <translation>請輸入郵件伺服器連接埠號碼，通常為 &apos;25&apos;。</translation>
    </message>
    <message>
        <source>Sender E-mail:</source>
        <translation>寄件者電子郵件:</translation>
    </message>
    <message>
        <source>Please enter the sender&apos;s e-mail address, such as &apos;raid.monitor@mailhost.example&apos;.</source>
        <translation>請輸入寄件者電子郵件地址，例如 &apos;raid.monitor@mailhost.example&apos;。</translation>
    </message>
    <message>
        <source>Sender Username:</source>
        <translation>寄件者使用者名稱:</translation>
    </message>
    <message>
        <source>Please enter the sender&apos;s username, such as &apos;tester&apos;.</source>
        <translation>請輸入寄件者使用者名稱，例如 &apos;tester&apos;。</translation>
    </message>
    <message>
        <source>Sender Password:</source>
        <translation>寄件者密碼:</translation>
    </message>
    <message>
        <source>Please enter the sender&apos;s password. The password will be authenticated by the specified mail server when sending mail.</source>
        <translation>請輸入寄件者密碼。傳送郵件時，此密碼將由指定的郵件伺服器驗證。</translation>
    </message>
    <message>
        <source>Recipient E-mail(s):</source>
        <translation>收件者電子郵件:</translation>
    </message>
    <message>
        <source>Please enter the recipients&apos; e-mail addresses. Multiple recipients&apos; e-mail addresses are separated by &apos;;&apos;.</source>
        <translation>請輸入收件者電子郵件地址。多個收件者地址以 &apos;;&apos; 分隔。</translation>
    </message>
    <message>
        <source>Select event(s) for notification:</source>
        <translation>選擇要通知的事件:</translation>
    </message>
    <message>
        <source>Select all events</source>
        <translation>選擇所有事件</translation>
    </message>
    <message>
        <source>Clear all events</source>
        <translation>清除所有事件</translation>
    </message>
    <message>
        <source>Send Mail &amp;Test</source>
        <translation>傳送測試郵件(&amp;T)</translation>
    </message>
    <message>
        <source>Send a mail to the specified recipient(s) for testing...</source>
        <translation>向指定的收件者傳送測試郵件...</translation>
    </message>
    <message>
        <source>&amp;Load From Profile</source>
        <translation>從設定檔載入(&amp;L)</translation>
    </message>
    <message>
        <source>Load the mail settings from a profile...</source>
        <translation>從設定檔載入郵件設定...</translation>
    </message>
    <message>
        <source>&amp;Save To Profile</source>
        <translation>儲存至設定檔(&amp;S)</translation>
    </message>
    <message>
        <source>Save the mail settings to a profile...</source>
        <translation>將郵件設定儲存至設定檔...</translation>
    </message>
    <message>
        <source>Apply the specified e-mail notification settings and event settings...</source>
        <translation>套用指定的電子郵件通知設定與事件設定...</translation>
    </message>
    <message>
        <source>Cancel the specified e-mail notification settings and event settings...</source>
        <translation>取消指定的電子郵件通知設定與事件設定...</translation>
    </message>
    <message>
        <source>The SMTP server name is empty. Please enter the SMTP server name.</source>
        <translation>SMTP 伺服器名稱為空白。請輸入 SMTP 伺服器名稱。</translation>
    </message>
    <message>
        <source>The SMTP server port number is empty. Please enter the SMTP port number.</source>
        <translation>SMTP 伺服器連接埠號碼為空白。請輸入 SMTP 連接埠號碼。</translation>
    </message>
    <message>
        <source>The sender is empty. Please enter the sender.</source>
        <translation>寄件者為空白。請輸入寄件者。</translation>
    </message>
    <message>
        <source>The recipient is empty. Please enter the recipient(s).</source>
        <translation>收件者為空白。請輸入收件者。</translation>
    </message>
    <message>
        <source>Fail to write the profile!
The email notification and event settings are in force until the program ends, but they could not be saved.</source>
        <translation>無法寫入設定檔！
電子郵件通知與事件設定在程式結束前有效，但未能儲存。</translation>
    </message>
    <message>
        <source>Apply the email notification and event settings successfully.</source>
        <translation>已成功套用電子郵件通知與事件設定。</translation>
    </message>
    <message>
        <source>It has sent a test mail to the specified recipient(s) already.</source>
        <translation>已向指定的收件者傳送測試郵件。</translation>
    </message>
    <message>
        <source>Fail to write the profile!</source>
        <translation>無法寫入設定檔！</translation>
    </message>
    <message>
        <source>Fail to open the profile!</source>
        <translation>無法開啟設定檔！</translation>
    </message>
    <message>
        <source>The saved password cannot be read on this computer. Please enter the password again.</source>
        <translation>無法在此電腦上讀取已儲存的密碼。請重新輸入密碼。</translation>
    </message>
    <message>
        <source>Save the mail settings to the profile</source>
        <translation>將郵件設定儲存至設定檔</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>設定檔</translation>
    </message>
    <message>
        <source>Load the mail settings from the profile</source>
        <translation>從設定檔載入郵件設定</translation>
    </message>
    <message>
        <source>%1 holds damaged settings; they are not used and the file is left as it is:</source>
        <translation>%1 含有損壞的設定；這些設定不予使用，檔案保持原樣:</translation>
    </message>
    <message>
        <source>SMTP server name &quot;%1&quot;: holds control characters</source>
        <translation>SMTP 伺服器名稱 &quot;%1&quot;: 含有控制字元</translation>
    </message>
    <message>
        <source>SMTP server port &quot;%1&quot;: not a port number from 1 to 65535</source>
        <translation>SMTP 伺服器連接埠 &quot;%1&quot;: 不是 1 到 65535 之間的連接埠號碼</translation>
    </message>
    <message>
        <source>Sender &quot;%1&quot;: holds control characters</source>
        <translation>寄件者 &quot;%1&quot;: 含有控制字元</translation>
    </message>
    <message>
        <source>Recipients &quot;%1&quot;: hold control characters</source>
        <translation>收件者 &quot;%1&quot;: 含有控制字元</translation>
    </message>
    <message>
        <source>The key file must belong to you and be readable by you alone (chmod 600). If it is removed, a new key is made and every password sealed with the old one must be entered again.</source>
        <translation>金鑰檔案必須屬於您並且只有您可以讀取 (chmod 600)。如果刪除它，將產生新金鑰，所有用舊金鑰封存的密碼都必須重新輸入。</translation>
    </message>
    <message>
        <source>There is no place for the key file that seals the password: neither XDG_CONFIG_HOME nor HOME is set.</source>
        <translation>沒有存放封存密碼的金鑰檔案的位置: 既未設定 XDG_CONFIG_HOME 也未設定 HOME。</translation>
    </message>
    <message>
        <source>The key file %1 that sealed it does not exist.</source>
        <translation>封存它的金鑰檔案 %1 不存在。</translation>
    </message>
    <message>
        <source>The key file %1 cannot be created: %2. Its folder must be writable for you.</source>
        <translation>無法建立金鑰檔案 %1: %2。其所在資料夾必須對您可寫入。</translation>
    </message>
    <message>
        <source>The key file %1 is not a regular file, so it is not used.</source>
        <translation>金鑰檔案 %1 不是一般檔案，因此不予使用。</translation>
    </message>
    <message>
        <source>The key file %1 belongs to another user (user id %2), so it is not used.</source>
        <translation>金鑰檔案 %1 屬於其他使用者 (使用者 ID %2)，因此不予使用。</translation>
    </message>
    <message>
        <source>The key file %1 may be read by other users (mode %2), so it is not used.</source>
        <translation>金鑰檔案 %1 可被其他使用者讀取 (模式 %2)，因此不予使用。</translation>
    </message>
    <message>
        <source>The key file %1 does not hold a key (it must be 32 bytes long), so it is not used.</source>
        <translation>金鑰檔案 %1 不含金鑰 (必須為 32 位元組)，因此不予使用。</translation>
    </message>
    <message>
        <source>The key file %1 cannot be read: %2.</source>
        <translation>無法讀取金鑰檔案 %1: %2。</translation>
    </message>
    <message>
        <source>The password cannot be sealed for storing.</source>
        <translation>無法封存密碼以便儲存。</translation>
    </message>
    <message>
        <source>%1 is not a mail profile; nothing was changed.</source>
        <translation>%1 不是郵件設定檔，未做任何變更。</translation>
    </message>
    <message>
        <source>Sender username &quot;%1&quot;: holds control characters</source>
        <translation>寄件者使用者名稱 &quot;%1&quot;: 含有控制字元</translation>
    </message>
    <message>
        <source>Sender password: damaged, neither a sealed nor a plain password. Please enter the password again.</source>
        <translation>寄件者密碼: 已損壞，既不是封存的密碼也不是明文密碼。請重新輸入密碼。</translation>
    </message>
    <message>
        <source>SMTP server name</source>
        <translation>SMTP 伺服器名稱</translation>
    </message>
    <message>
        <source>SMTP server port</source>
        <translation>SMTP 伺服器連接埠</translation>
    </message>
    <message>
        <source>Sender e-mail</source>
        <translation>寄件者電子郵件</translation>
    </message>
    <message>
        <source>Recipient e-mail(s)</source>
        <translation>收件者電子郵件</translation>
    </message>
    <message>
        <source>Sender username</source>
        <translation>寄件者使用者名稱</translation>
    </message>
    <message>
        <source>Sender password</source>
        <translation>寄件者密碼</translation>
    </message>
    <message>
        <source>%1: holds a line break.</source>
        <translation>%1: 含有換行字元。</translation>
    </message>
    <message>
        <source>%1: holds a control character.</source>
        <translation>%1: 含有控制字元。</translation>
    </message>
    <message>
        <source>The settings would take %1 bytes, more than the %2 bytes that a settings file may hold. The longest is %3, with %4 characters.</source>
        <translation>這些設定將佔用 %1 位元組，超過設定檔可容納的 %2 位元組。最長的是 %3，共 %4 個字元。</translation>
    </message>
    <message>
        <source>The email notification and event settings were not applied:</source>
        <translation>電子郵件通知與事件設定未被套用:</translation>
    </message>
    <message>
        <source>%1: holds a character that the settings file cannot store. A password can hold only Latin-1 characters (Western European letters, digits and signs).</source>
        <translation>%1: 含有設定檔無法儲存的字元。密碼只能包含 Latin-1 字元（西歐字母、數字和符號）。</translation>
    </message>
</context>
<context>
    <name>EventLogPage</name>
    <message>
        <source>No.</source>
        <translation>編號</translation>
    </message>
    <message>
        <source>Issued Module</source>
        <translation>發出模組</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>類型</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>訊息</translation>
    </message>
    <message>
        <source>&amp;Save To File</source>
        <translation>儲存至檔案(&amp;S)</translation>
    </message>
    <message>
        <source>Save the event logs to a file...</source>
        <translation>將事件記錄儲存至檔案...</translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation>清除(&amp;C)</translation>
    </message>
    <message>
        <source>Clear all the event logs...</source>
        <translation>清除所有事件記錄...</translation>
    </message>
    <message>
        <source>No event logs!</source>
        <translation>沒有事件記錄！</translation>
    </message>
    <message>
        <source>Save the event logs to a file</source>
        <translation>將事件記錄儲存至檔案</translation>
    </message>
    <message>
        <source>Log file</source>
        <translation>記錄檔</translation>
    </message>
    <message>
        <source>Fail to save the event logs!</source>
        <translation>無法儲存事件記錄！</translation>
    </message>
    <message>
        <source>Pressing &lt;Clear&gt; button will result in all previous event logs being deleted permanently.
Do you want to continue it?</source>
        <translation>按下 &lt;清除&gt; 按鈕將永久刪除先前所有的事件記錄。
是否繼續？</translation>
    </message>
    <message>
        <source>Fail to delete the event log file! Its event logs will be shown again the next time the program starts.</source>
        <translation>無法刪除事件記錄檔！下次程式啟動時將再次顯示其中的事件記錄。</translation>
    </message>
    <message>
        <source>The event log file was emptied, rewritten or replaced while the question was open, so it was left as it is: the event logs it holds now will be shown the next time the program starts.</source>
        <translation>詢問期間事件記錄檔被清空、改寫或取代，因此保持原樣：檔案中現有的事件記錄將在下次程式啟動時顯示。</translation>
    </message>
    <message>
        <source>Fail to delete the event log file! %1</source>
        <translation>無法刪除事件記錄檔！%1</translation>
    </message>
</context>
<context>
    <name>FirmwarePage</name>
    <message>
        <source>Firmware Update</source>
        <translation>韌體更新</translation>
    </message>
    <message>
        <source>Select Firmware:</source>
        <translation>選擇韌體:</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>瀏覽(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation>更新(&amp;U)</translation>
    </message>
    <message>
        <source>Fail to read the firmware file!</source>
        <translation>無法讀取韌體檔案！</translation>
    </message>
    <message>
        <source>Fail to open the firmware file!</source>
        <translation>無法開啟韌體檔案！</translation>
    </message>
    <message>
        <source>The program is ending: the firmware update was not started. The firmware is unchanged.</source>
        <translation>程式正在結束：韌體更新未開始。韌體未變更。</translation>
    </message>
    <message>
        <source>Update the firmware successfully! Please shutdown the system and then restart it to take effect!</source>
        <translation>韌體更新成功！請關閉系統後重新啟動以使其生效！</translation>
    </message>
    <message>
        <source>Incorrect vendor id! Fail to update the firmware!</source>
        <translation>廠商 ID 不正確！韌體更新失敗！</translation>
    </message>
    <message>
        <source>Incorrect chip id! Fail to update the firmware!</source>
        <translation>晶片 ID 不正確！韌體更新失敗！</translation>
    </message>
    <message>
        <source>Incorrect header id! Fail to update the firmware!</source>
        <translation>檔頭 ID 不正確！韌體更新失敗！</translation>
    </message>
    <message>
        <source>Incorrect product id! Fail to update the firmware!</source>
        <translation>產品 ID 不正確！韌體更新失敗！</translation>
    </message>
    <message>
        <source>Incorrect chip version! Fail to update the firmware!</source>
        <translation>晶片版本不正確！韌體更新失敗！</translation>
    </message>
    <message>
        <source>Incorrect binary format! Fail to update the firmware!</source>
        <translation>二進位格式不正確！韌體更新失敗！</translation>
    </message>
    <message>
        <source>Incorrect product name! Fail to update the firmware!</source>
        <translation>產品名稱不正確！韌體更新失敗！</translation>
    </message>
    <message>
        <source>Incorrect manufacturer name! Fail to update the firmware!</source>
        <translation>製造商名稱不正確！韌體更新失敗！</translation>
    </message>
    <message>
        <source>Incorrect file checksum! Fail to update the firmware!</source>
        <translation>檔案總和檢查碼不正確！韌體更新失敗！</translation>
    </message>
    <message>
        <source>Incorrect interface! Fail to update the firmware!</source>
        <translation>介面不正確！韌體更新失敗！</translation>
    </message>
    <message>
        <source>Incorrect commands! Fail to update the firmware!</source>
        <translation>命令不正確！韌體更新失敗！</translation>
    </message>
    <message>
        <source>Fail to erase the flash!</source>
        <translation>無法抹除快閃記憶體！</translation>
    </message>
    <message>
        <source>Fail to read the flash!</source>
        <translation>無法讀取快閃記憶體！</translation>
    </message>
    <message>
        <source>Fail to write the flash!</source>
        <translation>無法寫入快閃記憶體！</translation>
    </message>
    <message>
        <source>Incorrect RAID IC type! Fail to update the flash!</source>
        <translation>RAID 晶片類型不正確！快閃記憶體更新失敗！</translation>
    </message>
    <message>
        <source>Fail to verify the flash!</source>
        <translation>快閃記憶體驗證失敗！</translation>
    </message>
    <message>
        <source>Unknown error! Fail to update the firmware!</source>
        <translation>未知錯誤！韌體更新失敗！</translation>
    </message>
    <message>
        <source>Please update the firmware again!</source>
        <translation>請重新更新韌體！</translation>
    </message>
    <message>
        <source>Please don&apos;t restart the system unless you update the firmware successfully!</source>
        <translation>在韌體更新成功之前，請勿重新啟動系統！</translation>
    </message>
    <message>
        <source>No Firmware Information</source>
        <translation>無韌體資訊</translation>
    </message>
    <message>
        <source>Product Name</source>
        <translation>產品名稱</translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation>韌體版本</translation>
    </message>
    <message>
        <source>Manufacturer</source>
        <translation>製造商</translation>
    </message>
    <message>
        <source>Flash Number</source>
        <translation>快閃記憶體編號</translation>
    </message>
    <message>
        <source>Select firmware file</source>
        <translation>選擇韌體檔案</translation>
    </message>
    <message>
        <source>binary file</source>
        <translation>二進位檔案</translation>
    </message>
    <message>
        <source>The previous firmware update has not finished yet.
Please do it again when the previous firmware update has finished.</source>
        <translation>上一次韌體更新尚未完成。
請在上一次韌體更新完成後再執行。</translation>
    </message>
    <message>
        <source>The program is ending: no firmware update is started now.</source>
        <translation>程式正在結束：現在不會開始韌體更新。</translation>
    </message>
    <message>
        <source>No firmware file is selected. Please select a firmware file for update.</source>
        <translation>未選擇韌體檔案。請選擇要更新的韌體檔案。</translation>
    </message>
    <message>
        <source>The firmware file is too short to be a firmware image (%1 bytes at least).
Please select another firmware file.</source>
        <translation>韌體檔案太短，不是韌體映像檔 (至少 %1 位元組)。
請選擇其他韌體檔案。</translation>
    </message>
    <message>
        <source>The firmware file was not read: it holds %1 bytes, and the program reads a firmware image into memory only up to %2 bytes (%3 MiB).
Please select another firmware file.</source>
        <translation>未讀取韌體檔案: 該檔案有 %1 位元組，而程式讀入記憶體的韌體映像最多為 %2 位元組 (%3 MiB)。
請選擇其他韌體檔案。</translation>
    </message>
    <message>
        <source>The product name in the specified firmware binary file is mismatched with the controller firmware.
Do you want to continue it?</source>
        <translation>指定韌體檔案中的產品名稱與控制器韌體不符。
是否繼續？</translation>
    </message>
    <message>
        <source>Another controller reports the serial number and model of this one, and nothing else tells them apart, so nothing was sent.</source>
        <translation>另一個控制器回報了與此控制器相同的序號和型號，且沒有其他可區分之處，因此未傳送任何內容。</translation>
    </message>
</context>
<context>
    <name>MailNoticeBox</name>
    <message>
        <source>Mails that did not reach every recipient: %1, each listed below. The latest:</source>
        <translation>未送達所有收件者的郵件: %1 封 (逐一列於下方)。最新一封:</translation>
    </message>
    <message>
        <source>Earlier test mails, no longer listed one by one: %1</source>
        <translation>更早的測試郵件 (不再逐一列出): %1</translation>
    </message>
    <message>
        <source>Earlier mails of the event &quot;%1&quot;, no longer listed one by one: %2</source>
        <translation>事件「%1」的更早郵件 (不再逐一列出): %2</translation>
    </message>
    <message>
        <source>Mails that did not reach every recipient: %1, the latest %2 listed below, the earlier ones counted by event. The latest:</source>
        <translation>未送達所有收件者的郵件: %1 封 (下面列出最近的 %2 封，更早的依事件計數)。最新的:</translation>
    </message>
</context>
<context>
    <name>ManagerPresence</name>
    <message>
        <source>A firmware update is running. The program ends once it has finished and you have confirmed its result with OK.
Interrupting it could leave a controller that does not start.</source>
        <translation>正在進行韌體更新。更新完成並且您按 OK 確認其結果後，程式將結束。
中斷更新可能導致控制器無法啟動。</translation>
    </message>
    <message>
        <source>The program has been asked to end while a firmware update is running. It ends as soon as the update has finished; its result is logged.
Interrupting it could leave a controller that does not start.</source>
        <translation>韌體更新期間程式被要求結束。更新完成後程式將立即結束，其結果會記錄到日誌中。
中斷更新可能導致控制器無法啟動。</translation>
    </message>
    <message>
        <source>The firmware update of controller %1 (serial %2, model %3) was cut short: the program writing it through %4 ended before the update had finished.</source>
        <translation>控制器 %1（序號 %2，型號 %3）的韌體更新被中斷：經由 %4 寫入韌體的程式在更新完成之前就結束了。</translation>
    </message>
    <message>
        <source>The firmware update of a controller of serial %1 and model %2 was cut short: the program writing it through %3 ended before the update had finished. None of the controllers found now can be told to be that one.</source>
        <translation>序號為 %1、型號為 %2 的控制器的韌體更新被中斷：經由 %3 寫入韌體的程式在更新完成之前就結束了。無法確定目前找到的控制器中哪一個是該控制器。</translation>
    </message>
    <message>
        <source>The firmware update of a controller was cut short: the program writing it ended before the update had finished. Its record %1 is damaged and does not name the controller.</source>
        <translation>某個控制器的韌體更新被中斷：寫入韌體的程式在更新完成之前就結束了。其記錄 %1 已損壞，無法指明是哪個控制器。</translation>
    </message>
    <message>
        <source>drive %1</source>
        <translation>磁碟機 %1</translation>
    </message>
</context>
<context>
    <name>PageDialogs</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 已存在。
是否取代？</translation>
    </message>
    <message>
        <source>%1 does not exist.</source>
        <translation>%1 不存在。</translation>
    </message>
    <message>
        <source>%1 is a folder, not a file, and is not used.</source>
        <translation>%1 是資料夾而不是檔案，不予使用。</translation>
    </message>
    <message>
        <source>%1 is a pipe (FIFO), not a regular file, and is not used.</source>
        <translation>%1 是管道 (FIFO) 而不是一般檔案，不予使用。</translation>
    </message>
    <message>
        <source>%1 is a device, not a regular file, and is not used.</source>
        <translation>%1 是裝置而不是一般檔案，不予使用。</translation>
    </message>
    <message>
        <source>%1 is a socket, not a regular file, and is not used.</source>
        <translation>%1 是通訊端而不是一般檔案，不予使用。</translation>
    </message>
    <message>
        <source>%1 is not a regular file and is not used.</source>
        <translation>%1 不是一般檔案，不予使用。</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2.</source>
        <translation>無法開啟 %1: %2。</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2.</source>
        <translation>無法讀取 %1: %2。</translation>
    </message>
    <message>
        <source>%1 is larger than %2 KiB; it is not read.</source>
        <translation>%1 大於 %2 KiB，不予讀取。</translation>
    </message>
</context>
<context>
    <name>ProgressMessage</name>
    <message>
        <source>Configure Progress Window</source>
        <translation>組態進度視窗</translation>
    </message>
    <message>
        <source>Doing RAID Configuration need some time. Please wait...</source>
        <translation>RAID 組態需要一些時間。請稍候...</translation>
    </message>
    <message>
        <source>RAID Configuration fail! Please retry it.</source>
        <translation>RAID 組態失敗！請重試。</translation>
    </message>
    <message>
        <source>RAID Configuration is NOT done successfully! The configuration might work properly if you restart the RAID device manually and reboot the system.
Do you want to reboot the system now?</source>
        <translation>RAID 組態未成功完成！手動重新啟動 RAID 裝置並重新啟動系統後，組態可能會正常運作。
是否立即重新啟動系統？</translation>
    </message>
    <message>
        <source>The system could not be restarted.
%1</source>
        <translation>無法重新啟動系統。
%1</translation>
    </message>
</context>
<context>
    <name>RaidDiskAdvPage</name>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Attribute Name</source>
        <translation>屬性名稱</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>目前值</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>臨界值</translation>
    </message>
    <message>
        <source>Worst</source>
        <translation>最差值</translation>
    </message>
    <message>
        <source>No SMART info for this disk</source>
        <translation>此磁碟沒有 SMART 資訊</translation>
    </message>
    <message>
        <source>No SMART info for the controller</source>
        <translation>控制器沒有 SMART 資訊</translation>
    </message>
    <message>
        <source>No SMART info for this RAID</source>
        <translation>此 RAID 沒有 SMART 資訊</translation>
    </message>
</context>
<context>
    <name>RaidDiskPage</name>
    <message>
        <source>Model Name</source>
        <translation>型號</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>序號</translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation>韌體版本</translation>
    </message>
    <message>
        <source>Capacity</source>
        <translation>容量</translation>
    </message>
    <message>
        <source>Unused Capacity</source>
        <translation>未使用容量</translation>
    </message>
    <message>
        <source>RAID Level</source>
        <translation>RAID 等級</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>狀態</translation>
    </message>
    <message>
        <source>Plugged Member(s)</source>
        <translation>已插入成員</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>資訊</translation>
    </message>
    <message>
        <source>Press this button to identify the disk.</source>
        <translation>按此按鈕識別磁碟。</translation>
    </message>
    <message>
        <source>No disks or RAID could be identified!</source>
        <translation>沒有可識別的磁碟或 RAID！</translation>
    </message>
    <message>
        <source>No disks or RAID!</source>
        <translation>沒有磁碟或 RAID！</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>進階</translation>
    </message>
    <message>
        <source>Please press this item to browse the advanced information.</source>
        <translation>請按此項目瀏覽進階資訊。</translation>
    </message>
    <message>
        <source>Controller Information</source>
        <translation>控制器資訊</translation>
    </message>
    <message>
        <source>Press this button to identify the controller.</source>
        <translation>按此按鈕識別控制器。</translation>
    </message>
    <message>
        <source>RAID Information</source>
        <translation>RAID 資訊</translation>
    </message>
    <message>
        <source>Press this button to identify the RAID disk(s).</source>
        <translation>按此按鈕識別 RAID 磁碟。</translation>
    </message>
    <message>
        <source>Disk Information</source>
        <translation>磁碟資訊</translation>
    </message>
    <message>
        <source>%1, serial %2</source>
        <translation>%1，序號 %2</translation>
    </message>
    <message>
        <source>no model</source>
        <translation>型號不明</translation>
    </message>
    <message>
        <source>none</source>
        <translation>無</translation>
    </message>
    <message>
        <source>mounted</source>
        <translation>已掛載</translation>
    </message>
    <message>
        <source>RAID member</source>
        <translation>RAID 成員</translation>
    </message>
    <message>
        <source>held by another block device</source>
        <translation>被其他區塊裝置占用</translation>
    </message>
    <message>
        <source>swap</source>
        <translation>交換空間</translation>
    </message>
    <message>
        <source>opened exclusively by another program</source>
        <translation>被其他程式獨占開啟</translation>
    </message>
    <message>
        <source>drive %1 (%2) is left alone: in use by the system: %3, with no room outside its data, so nothing is written to it</source>
        <translation>磁碟機 %1 (%2) 正由系統使用中 (%3)，且資料以外沒有可用空間，因此維持原狀，不寫入任何內容。</translation>
    </message>
    <message>
        <source>The mailbox journal cannot be used or written, so no mailbox sector is written and no controller is found.</source>
        <translation>無法使用或寫入信箱日誌，因此不會寫入信箱磁區，也找不到控制器。</translation>
    </message>
    <message>
        <source>The kept content of sector %1 of drive %2 (%3) waits in the mailbox journal: that disk is not present as it was, or another user&apos;s scan was cut short on it, so nothing is written to it.</source>
        <translation>磁碟機 %2 (%3) 的磁區 %1 的保存內容正在信箱日誌中等待：該磁碟未依原樣連接，或其他使用者的掃描在該磁碟上中斷，因此不會寫入任何內容。</translation>
    </message>
    <message>
        <source>The kept content of sector %1 of %2 (drive %3 and others) is written to no disk: more than one present disk is that disk. Disconnect all but one of them and start the manager again.</source>
        <translation>%2 (磁碟機 %3 等) 的磁區 %1 的保存內容不會寫入任何磁碟：目前有多個磁碟都被識別為該磁碟。請只保留其中一個，中斷其餘磁碟的連接，然後重新啟動管理程式。</translation>
    </message>
    <message>
        <source>The system refused to have the kept content of sector %1 of drive %2 (%3) written back: the disk is in use by the system now (e.g. as active swap); its journal record is dropped.</source>
        <translation>系統拒絕寫回磁碟機 %2 (%3) 的磁區 %1 的保存內容：該磁碟目前正由系統使用中 (例如作為使用中的交換空間)，其日誌記錄將被捨棄。</translation>
    </message>
</context>
<context>
    <name>RequestBasis</name>
    <message>
        <source>What was read from %1 just before the send shows nothing that tells it from another controller, so nothing was sent: please check the controllers and apply your choice again.</source>
        <translation>傳送前從%1讀取的內容中沒有任何可將其與其他控制器區分開的資訊，因此未傳送任何內容，請檢查控制器後重新套用。</translation>
    </message>
    <message>
        <source>The controllers changed since this page was shown, so nothing was sent: please check your choice and apply it again.</source>
        <translation>自顯示此頁面以來控制器的狀態已變更，因此未傳送任何內容，請檢查所選內容後重新套用。</translation>
    </message>
    <message>
        <source>The controller that was chosen is no longer present, so nothing is sent: please choose a controller.</source>
        <translation>所選的控制器已不存在，因此不傳送任何內容，請選擇一個控制器。</translation>
    </message>
    <message>
        <source>Controllers %1 and %2 both report serial number %3 and model %4, and nothing else tells them apart: no request is sent to either of them. Disconnect one of them, or give one of them another serial number.</source>
        <translation>控制器 %1 和 %2 都回報序號 %3 和型號 %4，且沒有其他可區分之處，因此不會向其中任何一個傳送要求。請中斷其中一個的連接，或為其中一個設定其他序號。</translation>
    </message>
    <message>
        <source>Controllers %1 and %2 both report serial number %3 and model %4, and nothing else tells them apart, so nothing was sent to either of them: disconnect one of them, or give one of them another serial number.</source>
        <translation>控制器 %1 和 %2 都回報序號 %3 和型號 %4，且沒有其他可區分之處，因此未向其中任何一個傳送任何內容：請中斷其中一個的連接，或為其中一個設定其他序號。</translation>
    </message>
    <message>
        <source>The controller this request was made for (serial number %1, model %2) is no longer present, so nothing was sent.</source>
        <translation>此要求所針對的控制器（序號 %1，型號 %2）已不存在，因此未傳送任何內容。</translation>
    </message>
    <message>
        <source>Controllers %1 and %2 both report serial number %3 and model %4, and what this request was made of does not tell which of them it was made for, so nothing was sent to either of them: please choose the controller again.</source>
        <translation>控制器 %1 和 %2 都回報序號 %3 和型號 %4，且無法從此要求的內容判斷它是針對哪一個的，因此未向其中任何一個傳送任何內容：請重新選擇控制器。</translation>
    </message>
    <message>
        <source>No controller chosen</source>
        <translation>未選擇控制器</translation>
    </message>
    <message>
        <source>On %1.</source>
        <translation>目標：%1。</translation>
    </message>
    <message>
        <source>controller %1 (serial %2, model %3)</source>
        <translation>控制器 %1（序號 %2，型號 %3）</translation>
    </message>
    <message>
        <source>the controller of serial %1, model %2, no longer present</source>
        <translation>序號 %1、型號 %2 的控制器（已不存在）</translation>
    </message>
</context>
<context>
    <name>SmartInfoWindow</name>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Attribute Name</source>
        <translation>屬性名稱</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>目前值</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>臨界值</translation>
    </message>
    <message>
        <source>Worst</source>
        <translation>最差值</translation>
    </message>
</context>
<context>
    <name>Smtp</name>
    <message>
        <source>EMail Notification</source>
        <translation>電子郵件通知</translation>
    </message>
    <message>
        <source>Unexpected reply from SMTP server:

</source>
        <translation>SMTP 伺服器傳回了非預期的回應:

</translation>
    </message>
    <message>
        <source>The sender, a recipient or the subject contains a line break.</source>
        <translation>寄件者、收件者或主旨包含換行字元。</translation>
    </message>
    <message>
        <source>No SMTP server is set.</source>
        <translation>未設定 SMTP 伺服器。</translation>
    </message>
    <message>
        <source>No sender address is set.</source>
        <translation>未設定寄件者地址。</translation>
    </message>
    <message>
        <source>No recipient address is set.</source>
        <translation>未設定收件者地址。</translation>
    </message>
    <message>
        <source>The SMTP server sent an over-long line.</source>
        <translation>SMTP 伺服器傳送了過長的行。</translation>
    </message>
    <message>
        <source>The SMTP server sent an over-long reply.</source>
        <translation>SMTP 伺服器傳送了過長的回應。</translation>
    </message>
    <message>
        <source>Sent encrypted; the server&apos;s certificate was not verified: %1</source>
        <translation>已加密傳送；未驗證伺服器憑證: %1</translation>
    </message>
    <message>
        <source>The encrypted connection to the SMTP server could not be set up: %1</source>
        <translation>無法與 SMTP 伺服器建立加密連線: %1</translation>
    </message>
    <message>
        <source>no answer in time</source>
        <translation>未及時回應</translation>
    </message>
    <message>
        <source>The SMTP server %1 could not be reached: %2</source>
        <translation>無法連線至 SMTP 伺服器 %1: %2</translation>
    </message>
    <message>
        <source>The SMTP server did not answer in time.</source>
        <translation>SMTP 伺服器未及時回應。</translation>
    </message>
    <message>
        <source>The SMTP server closed the connection.</source>
        <translation>SMTP 伺服器關閉了連線。</translation>
    </message>
    <message>
        <source>The connection to the SMTP server failed: %1</source>
        <translation>與 SMTP 伺服器的連線失敗: %1</translation>
    </message>
    <message>
        <source>The mail was sent, but the SMTP server refused these recipients, who will not receive it:</source>
        <translation>郵件已傳送，但 SMTP 伺服器拒絕了以下收件者，他們不會收到該郵件:</translation>
    </message>
    <message>
        <source>The mail was not sent: the SMTP server refused every recipient:</source>
        <translation>郵件未傳送: SMTP 伺服器拒絕了所有收件者:</translation>
    </message>
    <message>
        <source>Mail through %1 failed: %2</source>
        <translation>透過 %1 傳送的郵件失敗: %2</translation>
    </message>
    <message>
        <source>Mail through %1 reached only some recipients: %2</source>
        <translation>透過 %1 傳送的郵件僅送達部分收件者: %2</translation>
    </message>
</context>
<context>
    <name>SysInfoPage</name>
    <message>
        <source>Temperature</source>
        <translation>溫度</translation>
    </message>
    <message>
        <source>Fan Speed</source>
        <translation>風扇轉速</translation>
    </message>
    <message>
        <source>Voltage</source>
        <translation>電壓</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Abnormal</source>
        <translation>異常</translation>
    </message>
    <message>
        <source>No System Information</source>
        <translation>無系統資訊</translation>
    </message>
</context>
<context>
    <name>SystemInfoWindow</name>
    <message>
        <source>Temperature</source>
        <translation>溫度</translation>
    </message>
    <message>
        <source>Fan Speed</source>
        <translation>風扇轉速</translation>
    </message>
    <message>
        <source>Voltage</source>
        <translation>電壓</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Abnormal</source>
        <translation>異常</translation>
    </message>
    <message>
        <source>No System Information</source>
        <translation>無系統資訊</translation>
    </message>
</context>
<context>
    <name>VXRaidMgrDlg</name>
    <message>
        <source>Minimize window</source>
        <translation>最小化視窗</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>關閉視窗</translation>
    </message>
    <message>
        <source>Turn off the buzzer</source>
        <translation>關閉蜂鳴器</translation>
    </message>
    <message>
        <source>Basic mode</source>
        <translation>基本模式</translation>
    </message>
    <message>
        <source>Advanced mode</source>
        <translation>進階模式</translation>
    </message>
    <message>
        <source>No disk could be opened: %1.</source>
        <translation>無法開啟任何磁碟: %1。</translation>
    </message>
    <message>
        <source>About</source>
        <translation>關於</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>關於(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Open window</source>
        <translation>開啟視窗(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Close window</source>
        <translation>關閉視窗(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>結束(&amp;Q)</translation>
    </message>
    <message>
        <source>Events will not be logged: the program folder %1 cannot be written (%2) and there is no data folder to use instead.</source>
        <translation>事件將不會被記錄: 無法寫入程式資料夾 %1 (%2)，也沒有可替代使用的資料資料夾。</translation>
    </message>
    <message>
        <source>Events will not be logged: neither the program folder %1 nor the data folder %2 can be written (%3).</source>
        <translation>事件將不會被記錄: 程式資料夾 %1 和資料資料夾 %2 都無法寫入 (%3)。</translation>
    </message>
    <message>
        <source>Events will not be logged: the event log %1 cannot be written (%2).</source>
        <translation>事件將不會被記錄: 無法寫入事件記錄 %1 (%2)。</translation>
    </message>
    <message>
        <source>Events will not be logged: %1</source>
        <translation>事件將不會被記錄: %1</translation>
    </message>
    <message>
        <source>Events will not be logged: the program folder %1 cannot be written, and the data folder %2 cannot be made (%3).</source>
        <translation>事件將不會被記錄: 無法寫入程式資料夾 %1，也無法建立資料資料夾 %2 (%3)。</translation>
    </message>
    <message>
        <source>Test mail (outcome at %1):</source>
        <translation>測試郵件 (結果時間 %1):</translation>
    </message>
    <message>
        <source>Mail of the event at %1: %2</source>
        <translation>%1 的事件郵件: %2</translation>
    </message>
</context>
</TS>

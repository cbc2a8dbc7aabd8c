<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>AboutWindow</name>
    <message>
        <source>OK button</source>
        <translation>OKボタン</translation>
    </message>
</context>
<context>
    <name>ButtonBackupPage</name>
    <message>
        <source>Program Path:</source>
        <translation>プログラムのパス:</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>参照(&amp;B)</translation>
    </message>
    <message>
        <source>Program Arguments:</source>
        <translation>プログラムの引数:</translation>
    </message>
    <message>
        <source>Apply the backup program settings...</source>
        <translation>バックアッププログラムの設定を適用します...</translation>
    </message>
    <message>
        <source>Cancel the backup program settings...</source>
        <translation>バックアッププログラムの設定を取り消します...</translation>
    </message>
    <message>
        <source>Select backup program file</source>
        <translation>バックアッププログラムのファイルを選択</translation>
    </message>
    <message>
        <source>execution file</source>
        <translation>実行ファイル</translation>
    </message>
    <message>
        <source>The backup program path is empty. Please fill the path.</source>
        <translation>バックアッププログラムのパスが空です。パスを入力してください。</translation>
    </message>
    <message>
        <source>The backup program argument is empty. Please fill the argument.</source>
        <translation>バックアッププログラムの引数が空です。引数を入力してください。</translation>
    </message>
    <message>
        <source>Apply the button backup settings successfully.</source>
        <translation>ワンボタンバックアップの設定を適用しました。</translation>
    </message>
    <message>
        <source>Fail to write the button backup settings! The previous settings are kept.</source>
        <translation>ワンボタンバックアップの設定を書き込めませんでした。以前の設定が維持されます。</translation>
    </message>
</context>
<context>
    <name>CVXRaidAPI</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>OK button</source>
        <translation>OKボタン</translation>
    </message>
    <message>
        <source>Disk</source>
        <translation>ディスク</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>コントローラ</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>ポート</translation>
    </message>
    <message>
        <source>Unused</source>
        <translation>未使用</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>情報</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>構成</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>バージョン</translation>
    </message>
    <message>
        <source>This program is protected by copyright law. All rights reserved.</source>
        <translation>このプログラムは著作権法により保護されています。無断転載を禁じます。</translation>
    </message>
    <message>
        <source>RAID and Disk Information</source>
        <translation>RAIDとディスクの情報</translation>
    </message>
    <message>
        <source>Event Log Viewer</source>
        <translation>イベントログ ビューア</translation>
    </message>
    <message>
        <source>Basic RAID Configuration</source>
        <translation>基本RAID構成</translation>
    </message>
    <message>
        <source>SMART Information</source>
        <translation>SMART情報</translation>
    </message>
    <message>
        <source>Email Notification and Event Settings</source>
        <translation>メール通知とイベントの設定</translation>
    </message>
    <message>
        <source>Advanced RAID Configuration</source>
        <translation>詳細RAID構成</translation>
    </message>
    <message>
        <source>Firmware Information</source>
        <translation>ファームウェア情報</translation>
    </message>
    <message>
        <source>System Information</source>
        <translation>システム情報</translation>
    </message>
    <message>
        <source>No Controller</source>
        <translation>コントローラなし</translation>
    </message>
    <message>
        <source>Configure RAID</source>
        <translation>RAIDの構成</translation>
    </message>
    <message>
        <source>Support Password</source>
        <translation>パスワードを使用</translation>
    </message>
    <message>
        <source>New Volume</source>
        <translation>新しいボリューム</translation>
    </message>
    <message>
        <source>No RAID!</source>
        <translation>RAIDがありません!</translation>
    </message>
    <message>
        <source>Spare</source>
        <translation>スペア</translation>
    </message>
    <message>
        <source>One button Backup Settings</source>
        <translation>ワンボタンバックアップの設定</translation>
    </message>
    <message>
        <source>Bad</source>
        <translation>不良</translation>
    </message>
    <message>
        <source>Unauthorized copying or distribution of this program is prohibited.</source>
        <translation>このプログラムの無断複製・配布は禁止されています。</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>適用(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>取消(&amp;C)</translation>
    </message>
    <message>
        <source>Apply the specified RAID configuration...</source>
        <translation>指定したRAID構成を適用します...</translation>
    </message>
    <message>
        <source>Cancel the specified RAID configuration...</source>
        <translation>指定したRAID構成を取り消します...</translation>
    </message>
    <message>
        <source>The previous RAID Configuration has not finished yet.
Please do it again when the previous RAID Configuration has finished.</source>
        <translation>前回のRAID構成がまだ完了していません。
前回のRAID構成が完了してから、もう一度実行してください。</translation>
    </message>
    <message>
        <source>The deleted RAID(s) have the password.
You could NOT uncheck it and should enter the password.</source>
        <translation>削除するRAIDにはパスワードが設定されています。
チェックを外すことはできません。パスワードを入力してください。</translation>
    </message>
    <message>
        <source>Please enter the following characters for the password.</source>
        <translation>パスワードには次の文字を使用してください。</translation>
    </message>
    <message>
        <source>Please enter the password of the deleted RAID(s) before doing the RAID configuration.</source>
        <translation>RAID構成を実行する前に、削除するRAIDのパスワードを入力してください。</translation>
    </message>
    <message>
        <source>The password is wrong. Please enter the correct password for the deleted RAID(s).</source>
        <translation>パスワードが違います。削除するRAIDの正しいパスワードを入力してください。</translation>
    </message>
    <message>
        <source>The password is too long. Please enter at most 8 characters for the password.</source>
        <translation>パスワードが長すぎます。パスワードは8文字以内で入力してください。</translation>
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
        <translation>ラージ</translation>
    </message>
    <message>
        <source>RAID 3</source>
        <translation>RAID 3</translation>
    </message>
    <message>
        <source>CLONE</source>
        <translation>クローン</translation>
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
        <translation>すべてのRAIDを削除</translation>
    </message>
    <message>
        <source>Broken</source>
        <translation>故障</translation>
    </message>
    <message>
        <source>Degraded</source>
        <translation>縮退</translation>
    </message>
    <message>
        <source>Rebuilding</source>
        <translation>再構築中</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Expansion</source>
        <translation>拡張中</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>バックアップ中</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>番号</translation>
    </message>
    <message>
        <source>Raid Name</source>
        <translation>RAID名</translation>
    </message>
    <message>
        <source>Raid Level</source>
        <translation>RAIDレベル</translation>
    </message>
    <message>
        <source>Capacity</source>
        <translation>容量</translation>
    </message>
    <message>
        <source>Disk No.</source>
        <translation>ディスク番号</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>情報</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>A member disk is plugged in.</source>
        <translation>メンバーディスクが接続されました。</translation>
    </message>
    <message>
        <source>A member disk is unplugged.</source>
        <translation>メンバーディスクが取り外されました。</translation>
    </message>
    <message>
        <source>The disk is plugged in.</source>
        <translation>ディスクが接続されました。</translation>
    </message>
    <message>
        <source>The disk is unplugged.</source>
        <translation>ディスクが取り外されました。</translation>
    </message>
    <message>
        <source> is in NORMAL state.</source>
        <translation> は正常状態です。</translation>
    </message>
    <message>
        <source> is in DEGRADED state.</source>
        <translation> は縮退状態です。</translation>
    </message>
    <message>
        <source> is in BROKEN state.</source>
        <translation> は故障状態です。</translation>
    </message>
    <message>
        <source> is in REBUILDING state.</source>
        <translation> は再構築中です。</translation>
    </message>
    <message>
        <source> is in Backup state.</source>
        <translation> はバックアップ中です。</translation>
    </message>
    <message>
        <source> has been rebuilt successfully.</source>
        <translation> の再構築が完了しました。</translation>
    </message>
    <message>
        <source> is created.</source>
        <translation> が作成されました。</translation>
    </message>
    <message>
        <source> is deleted.</source>
        <translation> が削除されました。</translation>
    </message>
    <message>
        <source>The rebuilding process is suspended.</source>
        <translation>再構築処理が中断されました。</translation>
    </message>
    <message>
        <source>The voltage is abnormal.</source>
        <translation>電圧が異常です。</translation>
    </message>
    <message>
        <source>The fan speed is abnormal.</source>
        <translation>ファンの回転数が異常です。</translation>
    </message>
    <message>
        <source>The temperature is abnormal.</source>
        <translation>温度が異常です。</translation>
    </message>
    <message>
        <source>This disk has the following error(s):</source>
        <translation>このディスクには次のエラーがあります:</translation>
    </message>
    <message>
        <source>Access Disk Signature Error</source>
        <translation>ディスク署名のアクセスエラー</translation>
    </message>
    <message>
        <source>Initialize RAID Info Sector Error</source>
        <translation>RAID情報セクタの初期化エラー</translation>
    </message>
    <message>
        <source>PIO Read Error</source>
        <translation>PIO読み取りエラー</translation>
    </message>
    <message>
        <source>PIO Write Error</source>
        <translation>PIO書き込みエラー</translation>
    </message>
    <message>
        <source>Read Disk Log Error</source>
        <translation>ディスクログの読み取りエラー</translation>
    </message>
    <message>
        <source>Read Disk SMART Info Error</source>
        <translation>ディスクSMART情報の読み取りエラー</translation>
    </message>
    <message>
        <source>Disk Damage Error</source>
        <translation>ディスク損傷エラー</translation>
    </message>
    <message>
        <source>Bad Sector Error</source>
        <translation>不良セクタエラー</translation>
    </message>
    <message>
        <source>Page 0 is NULL Member</source>
        <translation>ページ0のメンバーが空です</translation>
    </message>
    <message>
        <source>Page 1 is NULL Member</source>
        <translation>ページ1のメンバーが空です</translation>
    </message>
    <message>
        <source>Page 0 Damage Error</source>
        <translation>ページ0の損傷エラー</translation>
    </message>
    <message>
        <source>Page 1 Damage Error</source>
        <translation>ページ1の損傷エラー</translation>
    </message>
    <message>
        <source>Access Page 0 RAID Info Sector Error</source>
        <translation>ページ0のRAID情報セクタのアクセスエラー</translation>
    </message>
    <message>
        <source>Access Page 1 RAID Info Sector Error</source>
        <translation>ページ1のRAID情報セクタのアクセスエラー</translation>
    </message>
    <message>
        <source>Raw Read Error Rate</source>
        <translation>リードエラーレート</translation>
    </message>
    <message>
        <source>Spin up Time</source>
        <translation>スピンアップ時間</translation>
    </message>
    <message>
        <source>Start/Stop Count</source>
        <translation>スタート/ストップ回数</translation>
    </message>
    <message>
        <source>Reallocated sectors Count</source>
        <translation>代替処理済のセクタ数</translation>
    </message>
    <message>
        <source>Seek Error Rate</source>
        <translation>シークエラーレート</translation>
    </message>
    <message>
        <source>Power-On Hours</source>
        <translation>使用時間</translation>
    </message>
    <message>
        <source>Spin Retry Count</source>
        <translation>スピンアップ再試行回数</translation>
    </message>
    <message>
        <source>Device Power Cycle Count</source>
        <translation>電源投入回数</translation>
    </message>
    <message>
        <source>Airflow Temperature</source>
        <translation>エアフロー温度</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>Hardware ECC recovered</source>
        <translation>ハードウェアECC訂正</translation>
    </message>
    <message>
        <source>Current Pending Sector Count</source>
        <translation>代替処理保留中のセクタ数</translation>
    </message>
    <message>
        <source>Uncorrectable Sector Count</source>
        <translation>回復不可能セクタ数</translation>
    </message>
    <message>
        <source>UltraDMA CRC Error Count</source>
        <translation>UltraDMA CRCエラー数</translation>
    </message>
    <message>
        <source>Write Error Rate (Multi Zone Error Rate)</source>
        <translation>ライトエラーレート (マルチゾーン)</translation>
    </message>
    <message>
        <source>Data Address Mark Errors</source>
        <translation>データアドレスマークエラー</translation>
    </message>
    <message>
        <source>The controller is not watched: the disk it is reached through is left alone, so its events are not seen and its pages do not show its present state.</source>
        <translation>このコントローラは監視されていません。接続に使うディスクをそのままにしているため、イベントは検出されず、ページには現在の状態が表示されません。</translation>
    </message>
    <message>
        <source>Release the disk (unmount what is mounted from it, or stop the array, volume group or program that uses it) and the controller is watched again. A disk another program wrote during an exchange is written again only after the manager is restarted.</source>
        <translation>ディスクを解放してください (ディスク上のマウントを解除するか、ディスクを使用しているアレイ、ボリュームグループ、プログラムを停止します)。解放するとコントローラは再び監視されます。通信中に別のプログラムが書き込んだディスクは、マネージャを再起動した後にのみ再び書き込まれます。</translation>
    </message>
    <message>
        <source>The controller is watched again: its disk is no longer left alone.</source>
        <translation>コントローラは再び監視されています。ディスクはもうそのままにされていません。</translation>
    </message>
    <message>
        <source>Not watched</source>
        <translation>監視なし</translation>
    </message>
    <message>
        <source>A disk is left alone, so a RAID controller behind it cannot be found through it: once the disk is released, restart the manager to find the controller.</source>
        <translation>ディスクをそのままにしているため、その背後の RAID コントローラはこのディスクを通じて見つけられません。ディスクを解放した後、マネージャを再起動するとコントローラが見つかります。</translation>
    </message>
    <message>
        <source>Nothing was sent to %1: it is not watched, because the disk it is reached through is left alone.</source>
        <translation>%1 には何も送信していません。接続に使うディスクをそのままにしているため、監視されていません。</translation>
    </message>
</context>
<context>
    <name>ConfigurationAdvPage</name>
    <message>
        <source>Create RAID</source>
        <translation>RAIDの作成</translation>
    </message>
    <message>
        <source>Delete RAID</source>
        <translation>RAIDの削除</translation>
    </message>
    <message>
        <source>You could NOT delete these RAIDs together since they have different passwords.
Please delete them one by one.</source>
        <translation>これらのRAIDはパスワードが異なるため、まとめて削除できません。
1つずつ削除してください。</translation>
    </message>
    <message>
        <source>No RAID is selected for removal.</source>
        <translation>削除するRAIDが選択されていません。</translation>
    </message>
    <message>
        <source>Deleteing RAID will result in the specified volumes being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation>RAIDを削除すると、指定したボリュームが削除され、データは失われます。
続行しますか?</translation>
    </message>
    <message>
        <source>The selected RAID has no disk left to remove it from.</source>
        <translation>選択したRAIDには、取り外せるディスクが残っていません。</translation>
    </message>
    <message>
        <source>Too many disks are selected for building RAID 1. Please exactly select 2 disks for building RAID 1.</source>
        <translation>RAID 1の構築に選択したディスクが多すぎます。RAID 1にはディスクをちょうど2台選択してください。</translation>
    </message>
    <message>
        <source>Please choose at least 4 disks for Raid 10 and the number of the disks should be a multiple of two.</source>
        <translation>RAID 10には4台以上のディスクを選択してください。ディスクの台数は2の倍数にしてください。</translation>
    </message>
    <message>
        <source>The new volume has no capacity. Please choose its disks and its size again.</source>
        <translation>新しいボリュームの容量がありません。ディスクとサイズを選択し直してください。</translation>
    </message>
    <message>
        <source>The new volume: %1 of %2, on %3.</source>
        <translation>新しいボリューム: %2 の %1、ディスク %3。</translation>
    </message>
    <message>
        <source>Please enter the password for this newly created RAID before doing the RAID configuration.</source>
        <translation>RAID構成を実行する前に、新しく作成するRAIDのパスワードを入力してください。</translation>
    </message>
    <message>
        <source>Specifying a RAID configuration will result in the volumes on the specified disks being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation>RAID構成を指定すると、指定したディスク上のボリュームが削除され、データは失われます。
続行しますか?</translation>
    </message>
    <message>
        <source>None of the disks of %1 is present, so it cannot be deleted.
Nothing was deleted: untick it to delete the other RAID volumes.</source>
        <translation>%1 のディスクが1台も存在しないため、削除できません。
何も削除していません。ほかのRAIDボリュームを削除するには、そのチェックを外してください。</translation>
    </message>
    <message>
        <source>%1 needs at least %2 disks with room for a new volume; this controller has %3.</source>
        <translation>%1 には新しいボリュームを置ける空きのあるディスクが %2 台以上必要です。このコントローラにあるのは %3 台です。</translation>
    </message>
    <message>
        <source>No RAID level can be chosen: a new volume needs at least 2 disks with room for it, and this controller has %1.</source>
        <translation>RAIDレベルを選択できません: 新しいボリュームには空きのあるディスクが 2 台以上必要ですが、このコントローラにあるのは %1 台です。</translation>
    </message>
</context>
<context>
    <name>ConfigurationPage</name>
    <message>
        <source>Please enter the password for this newly created RAID before doing the RAID configuration.</source>
        <translation>RAID構成を実行する前に、新しく作成するRAIDのパスワードを入力してください。</translation>
    </message>
    <message>
        <source>Specifying a basic RAID configuration will result in all previous volumes being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation>基本RAID構成を指定すると、既存のすべてのボリュームが削除され、データは失われます。
続行しますか?</translation>
    </message>
    <message>
        <source>Selecting &lt;DELETE ALL RAID(s)&gt; will result in all previous volumes being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation>&lt;すべてのRAIDを削除&gt;を選択すると、既存のすべてのボリュームが削除され、データは失われます。
続行しますか?</translation>
    </message>
    <message>
        <source>Detect no RAID!</source>
        <translation>RAIDが検出されません!</translation>
    </message>
    <message>
        <source>To be deleted: %1</source>
        <translation>削除対象: %1</translation>
    </message>
    <message>
        <source>Not deleted, since none of their disks is present: %1</source>
        <translation>ディスクが1台も存在しないため削除されません: %1</translation>
    </message>
    <message>
        <source>Selecting &lt;DELETE ALL RAID(s)&gt; will result in the volumes named below being deleted and their data will be lost.</source>
        <translation>&lt;DELETE ALL RAID(s)&gt;を選択すると、以下に示すボリュームが削除され、そのデータは失われます。</translation>
    </message>
    <message>
        <source>Do you want to continue it?</source>
        <translation>続行しますか?</translation>
    </message>
    <message>
        <source>None of the listed RAID volumes can be deleted, since none of their disks is present: %1</source>
        <translation>表示されているRAIDボリュームはどれも、ディスクが1台も存在しないため削除できません: %1</translation>
    </message>
    <message>
        <source>To be deleted on Controller %1: %2</source>
        <translation>コントローラ %1 の削除対象: %2</translation>
    </message>
</context>
<context>
    <name>EmailPage</name>
    <message>
        <source>Disk Inserted</source>
        <translation>ディスクの接続</translation>
    </message>
    <message>
        <source>Rebuilding process finishes</source>
        <translation>再構築の完了</translation>
    </message>
    <message>
        <source>A new RAID is created</source>
        <translation>新しいRAIDの作成</translation>
    </message>
    <message>
        <source>RAID in degrade mode</source>
        <translation>RAIDの縮退</translation>
    </message>
    <message>
        <source>The temperature is abnormal</source>
        <translation>温度の異常</translation>
    </message>
    <message>
        <source>The voltage is abnormal</source>
        <translation>電圧の異常</translation>
    </message>
    <message>
        <source>The fan speed is abnormal</source>
        <translation>ファン回転数の異常</translation>
    </message>
    <message>
        <source>Disk unplugged</source>
        <translation>ディスクの取り外し</translation>
    </message>
    <message>
        <source>A RAID is deleted</source>
        <translation>RAIDの削除</translation>
    </message>
    <message>
        <source>RAID in broken mode</source>
        <translation>RAIDの故障</translation>
    </message>
    <message>
        <source>Rebuilding process fails</source>
        <translation>再構築の失敗</translation>
    </message>
    <message>
        <source>Data Read/write fails</source>
        <translation>データ読み書きの失敗</translation>
    </message>
    <message>
        <source>SMTP Server Name:</source>
        <translation>SMTPサーバー名:</translation>
    </message>
    <message>
        <source>Please enter your mail server name, such as &apos;smtp.mailhost.example&apos;.</source>
        <translation>メールサーバー名を入力してください (例: &apos;smtp.mailhost.example&apos;)。</translation>
    </message>
    <message>
        <source>SMTP Server Port:</source>
        <translation>SMTPサーバーのポート:</translation>
    </message>
    <message>
        <source>Please enter your mail server port number, normally it is &apos;25&apos;.</source>
        <translation>メールサーバーのポート番号を入力してください (通常は &apos;25&apos;)。</translation>
    </message>
    <message>
        <source>Sender E-mail:</source>
        <translation>送信者のメールアドレス:</translation>
    </message>
    <message>
        <source>Please enter the sender&apos;s e-mail address, such as &apos;raid.monitor@mailhost.example&apos;.</source>
        <translation>送信者のメールアドレスを入力してください (例: &apos;raid.monitor@mailhost.example&apos;)。</translation>
    </message>
    <message>
        <source>Sender Username:</source>
        <translation>送信者のユーザー名:</translation>
    </message>
    <message>
        <source>Please enter the sender&apos;s username, such as &apos;tester&apos;.</source>
        <translation>送信者のユーザー名を入力してください (例: &apos;tester&apos;)。</translation>
    </message>
    <message>
        <source>Sender Password:</source>
        <translation>送信者のパスワード:</translation>
    </message>
    <message>
        <source>Please enter the sender&apos;s password. The password will be authenticated by the specified mail server when sending mail.</source>
        <translation>送信者のパスワードを入力してください。パスワードはメール送信時に指定のメールサーバーで認証されます。</translation>
    </message>
    <message>
        <source>Recipient E-mail(s):</source>
        <translation>受信者のメールアドレス:</translation>
    </message>
    <message>
        <source>Please enter the recipients&apos; e-mail addresses. Multiple recipients&apos; e-mail addresses are separated by &apos;;&apos;.</source>
        <translation>受信者のメールアドレスを入力してください。複数のアドレスは &apos;;&apos; で区切ります。</translation>
    </message>
    <message>
        <source>Select event(s) for notification:</source>
        <translation>通知するイベントを選択:</translation>
    </message>
    <message>
        <source>Select all events</source>
        <translation>すべてのイベントを選択</translation>
    </message>
    <message>
        <source>Clear all events</source>
        <translation>すべてのイベントの選択を解除</translation>
    </message>
    <message>
        <source>Send Mail &amp;Test</source>
        <translation>テストメール送信(&amp;T)</translation>
    </message>
    <message>
        <source>Send a mail to the specified recipient(s) for testing...</source>
        <translation>指定した受信者にテストメールを送信します...</translation>
    </message>
    <message>
        <source>&amp;Load From Profile</source>
        <translation>プロファイル読込(&amp;L)</translation>
    </message>
    <message>
        <source>Load the mail settings from a profile...</source>
        <translation>プロファイルからメール設定を読み込みます...</translation>
    </message>
    <message>
        <source>&amp;Save To Profile</source>
        <translation>プロファイル保存(&amp;S)</translation>
    </message>
    <message>
        <source>Save the mail settings to a profile...</source>
        <translation>メール設定をプロファイルに保存します...</translation>
    </message>
    <message>
        <source>Apply the specified e-mail notification settings and event settings...</source>
        <translation>指定したメール通知とイベントの設定を適用します...</translation>
    </message>
    <message>
        <source>Cancel the specified e-mail notification settings and event settings...</source>
        <translation>指定したメール通知とイベントの設定を取り消します...</translation>
    </message>
    <message>
        <source>The SMTP server name is empty. Please enter the SMTP server name.</source>
        <translation>SMTPサーバー名が空です。SMTPサーバー名を入力してください。</translation>
    </message>
    <message>
        <source>The SMTP server port number is empty. Please enter the SMTP port number.</source>
        <translation>SMTPサーバーのポート番号が空です。SMTPのポート番号を入力してください。</translation>
    </message>
    <message>
        <source>The sender is empty. Please enter the sender.</source>
        <translation>送信者が空です。送信者を入力してください。</translation>
    </message>
    <message>
        <source>The recipient is empty. Please enter the recipient(s).</source>
        <translation>受信者が空です。受信者を入力してください。</translation>
    </message>
    <message>
        <source>Fail to write the profile!
The email notification and event settings are in force until the program ends, but they could not be saved.</source>
        <translation>プロファイルを書き込めませんでした。
メール通知とイベントの設定はプログラム終了まで有効ですが、保存されていません。</translation>
    </message>
    <message>
        <source>Apply the email notification and event settings successfully.</source>
        <translation>メール通知とイベントの設定を適用しました。</translation>
    </message>
    <message>
        <source>It has sent a test mail to the specified recipient(s) already.</source>
        <translation>指定した受信者にテストメールを送信しました。</translation>
    </message>
    <message>
        <source>Fail to write the profile!</source>
        <translation>プロファイルを書き込めませんでした。</translation>
    </message>
    <message>
        <source>Fail to open the profile!</source>
        <translation>プロファイルを開けませんでした。</translation>
    </message>
    <message>
        <source>The saved password cannot be read on this computer. Please enter the password again.</source>
        <translation>保存されたパスワードはこのコンピュータでは読み取れません。パスワードをもう一度入力してください。</translation>
    </message>
    <message>
        <source>Save the mail settings to the profile</source>
        <translation>メール設定をプロファイルに保存</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>プロファイル</translation>
    </message>
    <message>
        <source>Load the mail settings from the profile</source>
        <translation>プロファイルからメール設定を読み込み</translation>
    </message>
    <message>
        <source>%1 holds damaged settings; they are not used and the file is left as it is:</source>
        <translation>%1 には壊れた設定があります。これらは使用せず、ファイルはそのままにします:</translation>
    </message>
    <message>
        <source>SMTP server name &quot;%1&quot;: holds control characters</source>
        <translation>SMTPサーバー名 &quot;%1&quot;: 制御文字を含んでいます</translation>
    </message>
    <message>
        <source>SMTP server port &quot;%1&quot;: not a port number from 1 to 65535</source>
        <translation>SMTPサーバーのポート &quot;%1&quot;: 1～65535 のポート番号ではありません</translation>
    </message>
    <message>
        <source>Sender &quot;%1&quot;: holds control characters</source>
        <translation>送信者 &quot;%1&quot;: 制御文字を含んでいます</translation>
    </message>
    <message>
        <source>Recipients &quot;%1&quot;: hold control characters</source>
        <translation>受信者 &quot;%1&quot;: 制御文字を含んでいます</translation>
    </message>
    <message>
        <source>The key file must belong to you and be readable by you alone (chmod 600). If it is removed, a new key is made and every password sealed with the old one must be entered again.</source>
        <translation>キーファイルはあなたが所有し、あなただけが読めるものでなければなりません (chmod 600)。削除すると新しいキーが作られ、古いキーで封印したパスワードはすべて入力し直す必要があります。</translation>
    </message>
    <message>
        <source>There is no place for the key file that seals the password: neither XDG_CONFIG_HOME nor HOME is set.</source>
        <translation>パスワードを封印するキーファイルの置き場所がありません: XDG_CONFIG_HOME も HOME も設定されていません。</translation>
    </message>
    <message>
        <source>The key file %1 that sealed it does not exist.</source>
        <translation>封印に使ったキーファイル %1 が存在しません。</translation>
    </message>
    <message>
        <source>The key file %1 cannot be created: %2. Its folder must be writable for you.</source>
        <translation>キーファイル %1 を作成できません: %2。そのフォルダにあなたが書き込めるようにしてください。</translation>
    </message>
    <message>
        <source>The key file %1 is not a regular file, so it is not used.</source>
        <translation>キーファイル %1 は通常のファイルではないので、使用しません。</translation>
    </message>
    <message>
        <source>The key file %1 belongs to another user (user id %2), so it is not used.</source>
        <translation>キーファイル %1 は別のユーザー (ユーザーID %2) のものなので、使用しません。</translation>
    </message>
    <message>
        <source>The key file %1 may be read by other users (mode %2), so it is not used.</source>
        <translation>キーファイル %1 は他のユーザーも読める (モード %2) ので、使用しません。</translation>
    </message>
    <message>
        <source>The key file %1 does not hold a key (it must be 32 bytes long), so it is not used.</source>
        <translation>キーファイル %1 にはキーがありません (32 バイトでなければなりません)。使用しません。</translation>
    </message>
    <message>
        <source>The key file %1 cannot be read: %2.</source>
        <translation>キーファイル %1 を読み込めません: %2。</translation>
    </message>
    <message>
        <source>The password cannot be sealed for storing.</source>
        <translation>保存のためにパスワードを封印できません。</translation>
    </message>
    <message>
        <source>%1 is not a mail profile; nothing was changed.</source>
        <translation>%1 はメールのプロファイルではありません。何も変更していません。</translation>
    </message>
    <message>
        <source>Sender username &quot;%1&quot;: holds control characters</source>
        <translation>送信者のユーザー名 &quot;%1&quot;: 制御文字を含んでいます</translation>
    </message>
    <message>
        <source>Sender password: damaged, neither a sealed nor a plain password. Please enter the password again.</source>
        <translation>送信者のパスワード: 壊れています。封印されたパスワードでも平文のパスワードでもありません。パスワードをもう一度入力してください。</translation>
    </message>
    <message>
        <source>SMTP server name</source>
        <translation>SMTPサーバー名</translation>
    </message>
    <message>
        <source>SMTP server port</source>
        <translation>SMTPサーバーのポート</translation>
    </message>
    <message>
        <source>Sender e-mail</source>
        <translation>送信者のメールアドレス</translation>
    </message>
    <message>
        <source>Recipient e-mail(s)</source>
        <translation>受信者のメールアドレス</translation>
    </message>
    <message>
        <source>Sender username</source>
        <translation>送信者のユーザー名</translation>
    </message>
    <message>
        <source>Sender password</source>
        <translation>送信者のパスワード</translation>
    </message>
    <message>
        <source>%1: holds a line break.</source>
        <translation>%1: 改行を含んでいます。</translation>
    </message>
    <message>
        <source>%1: holds a control character.</source>
        <translation>%1: 制御文字を含んでいます。</translation>
    </message>
    <message>
        <source>The settings would take %1 bytes, more than the %2 bytes that a settings file may hold. The longest is %3, with %4 characters.</source>
        <translation>設定は %1 バイトになり、設定ファイルに保存できる %2 バイトを超えます。最も長いのは %3 で、%4 文字です。</translation>
    </message>
    <message>
        <source>The email notification and event settings were not applied:</source>
        <translation>メール通知とイベントの設定は適用されませんでした:</translation>
    </message>
    <message>
        <source>%1: holds a character that the settings file cannot store. A password can hold only Latin-1 characters (Western European letters, digits and signs).</source>
        <translation>%1: 設定ファイルに保存できない文字を含んでいます。パスワードに使えるのは Latin-1 の文字（西欧の文字、数字、記号）だけです。</translation>
    </message>
</context>
<context>
    <name>EventLogPage</name>
    <message>
        <source>No.</source>
        <translation>番号</translation>
    </message>
    <message>
        <source>Issued Module</source>
        <translation>発行モジュール</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日時</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>メッセージ</translation>
    </message>
    <message>
        <source>&amp;Save To File</source>
        <translation>ファイルに保存(&amp;S)</translation>
    </message>
    <message>
        <source>Save the event logs to a file...</source>
        <translation>イベントログをファイルに保存します...</translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation>消去(&amp;C)</translation>
    </message>
    <message>
        <source>Clear all the event logs...</source>
        <translation>すべてのイベントログを消去します...</translation>
    </message>
    <message>
        <source>No event logs!</source>
        <translation>イベントログがありません!</translation>
    </message>
    <message>
        <source>Save the event logs to a file</source>
        <translation>イベントログをファイルに保存</translation>
    </message>
    <message>
        <source>Log file</source>
        <translation>ログファイル</translation>
    </message>
    <message>
        <source>Fail to save the event logs!</source>
        <translation>イベントログを保存できませんでした。</translation>
    </message>
    <message>
        <source>Pressing &lt;Clear&gt; button will result in all previous event logs being deleted permanently.
Do you want to continue it?</source>
        <translation>&lt;消去&gt;ボタンを押すと、これまでのすべてのイベントログが完全に削除されます。
続行しますか?</translation>
    </message>
    <message>
        <source>Fail to delete the event log file! Its event logs will be shown again the next time the program starts.</source>
        <translation>イベントログファイルを削除できませんでした。次回プログラム起動時に、そのイベントログが再び表示されます。</translation>
    </message>
    <message>
        <source>The event log file was emptied, rewritten or replaced while the question was open, so it was left as it is: the event logs it holds now will be shown the next time the program starts.</source>
        <translation>質問の表示中にイベントログファイルが空にされたか、書き換えられたか、置き換えられたため、そのままにしました。現在ファイルにあるイベントログは、次回プログラム起動時に表示されます。</translation>
    </message>
    <message>
        <source>Fail to delete the event log file! %1</source>
        <translation>イベントログファイルを削除できませんでした。%1</translation>
    </message>
</context>
<context>
    <name>FirmwarePage</name>
    <message>
        <source>Firmware Update</source>
        <translation>ファームウェアの更新</translation>
    </message>
    <message>
        <source>Select Firmware:</source>
        <translation>ファームウェアの選択:</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>参照(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation>更新(&amp;U)</translation>
    </message>
    <message>
        <source>Fail to read the firmware file!</source>
        <translation>ファームウェアファイルを読み取れませんでした。</translation>
    </message>
    <message>
        <source>Fail to open the firmware file!</source>
        <translation>ファームウェアファイルを開けませんでした。</translation>
    </message>
    <message>
        <source>The program is ending: the firmware update was not started. The firmware is unchanged.</source>
        <translation>プログラムを終了しています。ファームウェアの更新は開始されていません。ファームウェアは変更されていません。</translation>
    </message>
    <message>
        <source>Update the firmware successfully! Please shutdown the system and then restart it to take effect!</source>
        <translation>ファームウェアを更新しました。有効にするには、システムをシャットダウンしてから再起動してください。</translation>
    </message>
    <message>
        <source>Incorrect vendor id! Fail to update the firmware!</source>
        <translation>ベンダーIDが正しくありません。ファームウェアを更新できませんでした。</translation>
    </message>
    <message>
        <source>Incorrect chip id! Fail to update the firmware!</source>
        <translation>チップIDが正しくありません。ファームウェアを更新できませんでした。</translation>
    </message>
    <message>
        <source>Incorrect header id! Fail to update the firmware!</source>
        <translation>ヘッダーIDが正しくありません。ファームウェアを更新できませんでした。</translation>
    </message>
    <message>
        <source>Incorrect product id! Fail to update the firmware!</source>
        <translation>製品IDが正しくありません。ファームウェアを更新できませんでした。</translation>
    </message>
    <message>
        <source>Incorrect chip version! Fail to update the firmware!</source>
        <translation>チップのバージョンが正しくありません。ファームウェアを更新できませんでした。</translation>
    </message>
    <message>
        <source>Incorrect binary format! Fail to update the firmware!</source>
        <translation>バイナリ形式が正しくありません。ファームウェアを更新できませんでした。</translation>
    </message>
    <message>
        <source>Incorrect product name! Fail to update the firmware!</source>
        <translation>製品名が正しくありません。ファームウェアを更新できませんでした。</translation>
    </message>
    <message>
        <source>Incorrect manufacturer name! Fail to update the firmware!</source>
        <translation>製造元名が正しくありません。ファームウェアを更新できませんでした。</translation>
    </message>
    <message>
        <source>Incorrect file checksum! Fail to update the firmware!</source>
        <translation>ファイルのチェックサムが正しくありません。ファームウェアを更新できませんでした。</translation>
    </message>
    <message>
        <source>Incorrect interface! Fail to update the firmware!</source>
        <translation>インターフェースが正しくありません。ファームウェアを更新できませんでした。</translation>
    </message>
    <message>
        <source>Incorrect commands! Fail to update the firmware!</source>
        <translation>コマンドが正しくありません。ファームウェアを更新できませんでした。</translation>
    </message>
    <message>
        <source>Fail to erase the flash!</source>
        <translation>フラッシュを消去できませんでした。</translation>
    </message>
    <message>
        <source>Fail to read the flash!</source>
        <translation>フラッシュを読み取れませんでした。</translation>
    </message>
    <message>
        <source>Fail to write the flash!</source>
        <translation>フラッシュに書き込めませんでした。</translation>
    </message>
    <message>
        <source>Incorrect RAID IC type! Fail to update the flash!</source>
        <translation>RAID ICの種類が正しくありません。フラッシュを更新できませんでした。</translation>
    </message>
    <message>
        <source>Fail to verify the flash!</source>
        <translation>フラッシュを検証できませんでした。</translation>
    </message>
    <message>
        <source>Unknown error! Fail to update the firmware!</source>
        <translation>不明なエラーです。ファームウェアを更新できませんでした。</translation>
    </message>
    <message>
        <source>Please update the firmware again!</source>
        <translation>もう一度ファームウェアを更新してください。</translation>
    </message>
    <message>
        <source>Please don&apos;t restart the system unless you update the firmware successfully!</source>
        <translation>ファームウェアの更新が成功するまで、システムを再起動しないでください。</translation>
    </message>
    <message>
        <source>No Firmware Information</source>
        <translation>ファームウェア情報なし</translation>
    </message>
    <message>
        <source>Product Name</source>
        <translation>製品名</translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation>ファームウェアバージョン</translation>
    </message>
    <message>
        <source>Manufacturer</source>
        <translation>製造元</translation>
    </message>
    <message>
        <source>Flash Number</source>
        <translation>フラッシュ番号</translation>
    </message>
    <message>
        <source>Select firmware file</source>
        <translation>ファームウェアファイルを選択</translation>
    </message>
    <message>
        <source>binary file</source>
        <translation>バイナリファイル</translation>
    </message>
    <message>
        <source>The previous firmware update has not finished yet.
Please do it again when the previous firmware update has finished.</source>
        <translation>前回のファームウェア更新がまだ完了していません。
前回の更新が完了してから、もう一度実行してください。</translation>
    </message>
    <message>
        <source>The program is ending: no firmware update is started now.</source>
        <translation>プログラムを終了しています。ファームウェアの更新は開始できません。</translation>
    </message>
    <message>
        <source>No firmware file is selected. Please select a firmware file for update.</source>
        <translation>ファームウェアファイルが選択されていません。更新するファームウェアファイルを選択してください。</translation>
    </message>
    <message>
        <source>The firmware file is too short to be a firmware image (%1 bytes at least).
Please select another firmware file.</source>
        <translation>ファームウェアファイルが短すぎて、ファームウェアイメージではありません (%1 バイト以上必要)。
別のファームウェアファイルを選択してください。</translation>
    </message>
    <message>
        <source>The firmware file was not read: it holds %1 bytes, and the program reads a firmware image into memory only up to %2 bytes (%3 MiB).
Please select another firmware file.</source>
        <translation>ファームウェアファイルは読み込まれませんでした: ファイルは %1 バイトですが、プログラムがメモリに読み込むファームウェアイメージは最大 %2 バイト (%3 MiB) です。
別のファームウェアファイルを選択してください。</translation>
    </message>
    <message>
        <source>The product name in the specified firmware binary file is mismatched with the controller firmware.
Do you want to continue it?</source>
        <translation>指定したファームウェアファイルの製品名がコントローラのファームウェアと一致しません。
続行しますか?</translation>
    </message>
    <message>
        <source>Another controller reports the serial number and model of this one, and nothing else tells them apart, so nothing was sent.</source>
        <translation>別のコントローラがこのコントローラと同じシリアル番号とモデルを報告しており、ほかに区別できるものがないため、何も送信していません。</translation>
    </message>
</context>
<context>
    <name>MailNoticeBox</name>
    <message>
        <source>Mails that did not reach every recipient: %1, each listed below. The latest:</source>
        <translation>すべての受信者に届かなかったメール: %1 通 (下に一覧します)。最新のもの:</translation>
    </message>
    <message>
        <source>Earlier test mails, no longer listed one by one: %1</source>
        <translation>以前のテストメール (個別には一覧しません): %1</translation>
    </message>
    <message>
        <source>Earlier mails of the event &quot;%1&quot;, no longer listed one by one: %2</source>
        <translation>イベント「%1」の以前のメール (個別には一覧しません): %2</translation>
    </message>
    <message>
        <source>Mails that did not reach every recipient: %1, the latest %2 listed below, the earlier ones counted by event. The latest:</source>
        <translation>すべての受信者に届かなかったメール: %1 通 (最新の %2 通を下に一覧し、それ以前のものはイベントごとに数えます)。最新のもの:</translation>
    </message>
</context>
<context>
    <name>ManagerPresence</name>
    <message>
        <source>A firmware update is running. The program ends once it has finished and you have confirmed its result with OK.
Interrupting it could leave a controller that does not start.</source>
        <translation>ファームウェアの更新を実行中です。更新が完了し、その結果を OK で確認すると、プログラムを終了します。
中断すると、コントローラが起動しなくなるおそれがあります。</translation>
    </message>
    <message>
        <source>The program has been asked to end while a firmware update is running. It ends as soon as the update has finished; its result is logged.
Interrupting it could leave a controller that does not start.</source>
        <translation>ファームウェアの更新中にプログラムの終了が要求されました。更新が完了するとすぐに終了し、その結果はログに記録されます。
中断すると、コントローラが起動しなくなるおそれがあります。</translation>
    </message>
    <message>
        <source>The firmware update of controller %1 (serial %2, model %3) was cut short: the program writing it through %4 ended before the update had finished.</source>
        <translation>コントローラ %1（シリアル番号 %2、モデル %3）のファームウェアの更新は中断されました。%4 を経由して書き込んでいたプログラムが、更新の完了前に終了しました。</translation>
    </message>
    <message>
        <source>The firmware update of a controller of serial %1 and model %2 was cut short: the program writing it through %3 ended before the update had finished. None of the controllers found now can be told to be that one.</source>
        <translation>シリアル番号 %1、モデル %2 のコントローラのファームウェアの更新は中断されました。%3 を経由して書き込んでいたプログラムが、更新の完了前に終了しました。現在見つかっているコントローラのうち、どれがそのコントローラかを特定できません。</translation>
    </message>
    <message>
        <source>The firmware update of a controller was cut short: the program writing it ended before the update had finished. Its record %1 is damaged and does not name the controller.</source>
        <translation>コントローラのファームウェアの更新は中断されました。書き込んでいたプログラムが、更新の完了前に終了しました。その記録 %1 は破損しており、コントローラを特定できません。</translation>
    </message>
    <message>
        <source>drive %1</source>
        <translation>ドライブ %1</translation>
    </message>
</context>
<context>
    <name>PageDialogs</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 は既に存在します。
置き換えますか?</translation>
    </message>
    <message>
        <source>%1 does not exist.</source>
        <translation>%1 は存在しません。</translation>
    </message>
    <message>
        <source>%1 is a folder, not a file, and is not used.</source>
        <translation>%1 はファイルではなくフォルダなので、使用しません。</translation>
    </message>
    <message>
        <source>%1 is a pipe (FIFO), not a regular file, and is not used.</source>
        <translation>%1 は通常のファイルではなくパイプ (FIFO) なので、使用しません。</translation>
    </message>
    <message>
        <source>%1 is a device, not a regular file, and is not used.</source>
        <translation>%1 は通常のファイルではなくデバイスなので、使用しません。</translation>
    </message>
    <message>
        <source>%1 is a socket, not a regular file, and is not used.</source>
        <translation>%1 は通常のファイルではなくソケットなので、使用しません。</translation>
    </message>
    <message>
        <source>%1 is not a regular file and is not used.</source>
        <translation>%1 は通常のファイルではないので、使用しません。</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2.</source>
        <translation>%1 を開けません: %2。</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2.</source>
        <translation>%1 を読み込めません: %2。</translation>
    </message>
    <message>
        <source>%1 is larger than %2 KiB; it is not read.</source>
        <translation>%1 は %2 KiB を超えているため、読み込みません。</translation>
    </message>
</context>
<context>
    <name>ProgressMessage</name>
    <message>
        <source>Configure Progress Window</source>
        <translation>構成の進行状況</translation>
    </message>
    <message>
        <source>Doing RAID Configuration need some time. Please wait...</source>
        <translation>RAIDの構成には時間がかかります。しばらくお待ちください...</translation>
    </message>
    <message>
        <source>RAID Configuration fail! Please retry it.</source>
        <translation>RAIDの構成に失敗しました。もう一度実行してください。</translation>
    </message>
    <message>
        <source>RAID Configuration is NOT done successfully! The configuration might work properly if you restart the RAID device manually and reboot the system.
Do you want to reboot the system now?</source>
        <translation>RAIDの構成が正常に完了しませんでした。RAIDデバイスを手動で再起動し、システムを再起動すると、構成が正しく動作する場合があります。
今すぐシステムを再起動しますか?</translation>
    </message>
    <message>
        <source>The system could not be restarted.
%1</source>
        <translation>システムを再起動できませんでした。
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
        <translation>属性名</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>現在値</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>しきい値</translation>
    </message>
    <message>
        <source>Worst</source>
        <translation>最悪値</translation>
    </message>
    <message>
        <source>No SMART info for this disk</source>
        <translation>このディスクのSMART情報はありません</translation>
    </message>
    <message>
        <source>No SMART info for the controller</source>
        <translation>コントローラのSMART情報はありません</translation>
    </message>
    <message>
        <source>No SMART info for this RAID</source>
        <translation>このRAIDのSMART情報はありません</translation>
    </message>
</context>
<context>
    <name>RaidDiskPage</name>
    <message>
        <source>Model Name</source>
        <translation>モデル名</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>シリアル番号</translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation>ファームウェアバージョン</translation>
    </message>
    <message>
        <source>Capacity</source>
        <translation>容量</translation>
    </message>
    <message>
        <source>Unused Capacity</source>
        <translation>未使用の容量</translation>
    </message>
    <message>
        <source>RAID Level</source>
        <translation>RAIDレベル</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状態</translation>
    </message>
    <message>
        <source>Plugged Member(s)</source>
        <translation>接続済みメンバー</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>情報</translation>
    </message>
    <message>
        <source>Press this button to identify the disk.</source>
        <translation>このボタンを押すと、ディスクを識別します。</translation>
    </message>
    <message>
        <source>No disks or RAID could be identified!</source>
        <translation>識別できるディスクまたはRAIDがありません!</translation>
    </message>
    <message>
        <source>No disks or RAID!</source>
        <translation>ディスクまたはRAIDがありません!</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>詳細</translation>
    </message>
    <message>
        <source>Please press this item to browse the advanced information.</source>
        <translation>この項目を押すと、詳細情報を表示します。</translation>
    </message>
    <message>
        <source>Controller Information</source>
        <translation>コントローラ情報</translation>
    </message>
    <message>
        <source>Press this button to identify the controller.</source>
        <translation>このボタンを押すと、コントローラを識別します。</translation>
    </message>
    <message>
        <source>RAID Information</source>
        <translation>RAID情報</translation>
    </message>
    <message>
        <source>Press this button to identify the RAID disk(s).</source>
        <translation>このボタンを押すと、RAIDのディスクを識別します。</translation>
    </message>
    <message>
        <source>Disk Information</source>
        <translation>ディスク情報</translation>
    </message>
    <message>
        <source>%1, serial %2</source>
        <translation>%1、シリアル %2</translation>
    </message>
    <message>
        <source>no model</source>
        <translation>型番不明</translation>
    </message>
    <message>
        <source>none</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>mounted</source>
        <translation>マウント中</translation>
    </message>
    <message>
        <source>RAID member</source>
        <translation>RAIDメンバー</translation>
    </message>
    <message>
        <source>held by another block device</source>
        <translation>別のブロックデバイスが使用中</translation>
    </message>
    <message>
        <source>swap</source>
        <translation>スワップ</translation>
    </message>
    <message>
        <source>opened exclusively by another program</source>
        <translation>別のプログラムが排他的に使用中</translation>
    </message>
    <message>
        <source>drive %1 (%2) is left alone: in use by the system: %3, with no room outside its data, so nothing is written to it</source>
        <translation>ドライブ %1 (%2) はシステムが使用中 (%3) で、データ以外の領域に空きがないため、何も書き込まずにそのままにしています。</translation>
    </message>
    <message>
        <source>The mailbox journal cannot be used or written, so no mailbox sector is written and no controller is found.</source>
        <translation>メールボックスのジャーナルを使用または書き込みできないため、メールボックスのセクタは書き込まれず、コントローラは見つかりません。</translation>
    </message>
    <message>
        <source>The kept content of sector %1 of drive %2 (%3) waits in the mailbox journal: that disk is not present as it was, or another user&apos;s scan was cut short on it, so nothing is written to it.</source>
        <translation>ドライブ %2 (%3) のセクタ %1 の保存内容はメールボックスのジャーナルで待機しています。そのディスクが以前のとおりに接続されていないか、別のユーザーのスキャンがそのディスクで中断されたため、何も書き込みません。</translation>
    </message>
    <message>
        <source>The kept content of sector %1 of %2 (drive %3 and others) is written to no disk: more than one present disk is that disk. Disconnect all but one of them and start the manager again.</source>
        <translation>%2 (ドライブ %3 ほか) のセクタ %1 の保存内容は、どのディスクにも書き込みません。接続中の複数のディスクが同じディスクとして識別されるためです。1台を残して取り外し、マネージャを再起動してください。</translation>
    </message>
    <message>
        <source>The system refused to have the kept content of sector %1 of drive %2 (%3) written back: the disk is in use by the system now (e.g. as active swap); its journal record is dropped.</source>
        <translation>ドライブ %2 (%3) のセクタ %1 の保存内容の書き戻しをシステムが拒否しました。このディスクは現在システムが使用中 (使用中のスワップなど) のため、ジャーナルの記録は破棄されます。</translation>
    </message>
</context>
<context>
    <name>RequestBasis</name>
    <message>
        <source>What was read from %1 just before the send shows nothing that tells it from another controller, so nothing was sent: please check the controllers and apply your choice again.</source>
        <translation>%1 から送信の直前に読み取った内容には、ほかのコントローラと区別できるものが何もないため、何も送信していません。コントローラを確認して、もう一度適用してください。</translation>
    </message>
    <message>
        <source>The controllers changed since this page was shown, so nothing was sent: please check your choice and apply it again.</source>
        <translation>このページの表示後にコントローラの状態が変わったため、何も送信していません。選択内容を確認して、もう一度適用してください。</translation>
    </message>
    <message>
        <source>The controller that was chosen is no longer present, so nothing is sent: please choose a controller.</source>
        <translation>選択されていたコントローラはもう存在しないため、何も送信しません。コントローラを選択してください。</translation>
    </message>
    <message>
        <source>Controllers %1 and %2 both report serial number %3 and model %4, and nothing else tells them apart: no request is sent to either of them. Disconnect one of them, or give one of them another serial number.</source>
        <translation>コントローラ %1 と %2 はどちらもシリアル番号 %3、モデル %4 を報告しており、ほかに区別できるものがないため、どちらにも要求を送信しません。どちらか一方を取り外すか、一方に別のシリアル番号を設定してください。</translation>
    </message>
    <message>
        <source>Controllers %1 and %2 both report serial number %3 and model %4, and nothing else tells them apart, so nothing was sent to either of them: disconnect one of them, or give one of them another serial number.</source>
        <translation>コントローラ %1 と %2 はどちらもシリアル番号 %3、モデル %4 を報告しており、ほかに区別できるものがないため、どちらにも何も送信していません。どちらか一方を取り外すか、一方に別のシリアル番号を設定してください。</translation>
    </message>
    <message>
        <source>The controller this request was made for (serial number %1, model %2) is no longer present, so nothing was sent.</source>
        <translation>この要求の対象のコントローラ（シリアル番号 %1、モデル %2）はもう存在しないため、何も送信していません。</translation>
    </message>
    <message>
        <source>Controllers %1 and %2 both report serial number %3 and model %4, and what this request was made of does not tell which of them it was made for, so nothing was sent to either of them: please choose the controller again.</source>
        <translation>コントローラ %1 と %2 はどちらもシリアル番号 %3、モデル %4 を報告しており、この要求がどちらに対するものかを要求の内容から判断できないため、どちらにも何も送信していません。コントローラをもう一度選択してください。</translation>
    </message>
    <message>
        <source>No controller chosen</source>
        <translation>コントローラ未選択</translation>
    </message>
    <message>
        <source>On %1.</source>
        <translation>対象: %1。</translation>
    </message>
    <message>
        <source>controller %1 (serial %2, model %3)</source>
        <translation>コントローラ %1（シリアル番号 %2、モデル %3）</translation>
    </message>
    <message>
        <source>the controller of serial %1, model %2, no longer present</source>
        <translation>シリアル番号 %1、モデル %2 のコントローラ（もう存在しません）</translation>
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
        <translation>属性名</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>現在値</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>しきい値</translation>
    </message>
    <message>
        <source>Worst</source>
        <translation>最悪値</translation>
    </message>
</context>
<context>
    <name>Smtp</name>
    <message>
        <source>EMail Notification</source>
        <translation>メール通知</translation>
    </message>
    <message>
        <source>Unexpected reply from SMTP server:

</source>
        <translation>SMTPサーバーから予期しない応答がありました:

</translation>
    </message>
    <message>
        <source>The sender, a recipient or the subject contains a line break.</source>
        <translation>送信者、受信者または件名に改行が含まれています。</translation>
    </message>
    <message>
        <source>No SMTP server is set.</source>
        <translation>SMTPサーバーが設定されていません。</translation>
    </message>
    <message>
        <source>No sender address is set.</source>
        <translation>送信者のアドレスが設定されていません。</translation>
    </message>
    <message>
        <source>No recipient address is set.</source>
        <translation>受信者のアドレスが設定されていません。</translation>
    </message>
    <message>
        <source>The SMTP server sent an over-long line.</source>
        <translation>SMTPサーバーから長すぎる行が送られました。</translation>
    </message>
    <message>
        <source>The SMTP server sent an over-long reply.</source>
        <translation>SMTPサーバーから長すぎる応答が送られました。</translation>
    </message>
    <message>
        <source>Sent encrypted; the server&apos;s certificate was not verified: %1</source>
        <translation>暗号化して送信しましたが、サーバーの証明書は検証されていません: %1</translation>
    </message>
    <message>
        <source>The encrypted connection to the SMTP server could not be set up: %1</source>
        <translation>SMTPサーバーとの暗号化接続を確立できませんでした: %1</translation>
    </message>
    <message>
        <source>no answer in time</source>
        <translation>時間内に応答がありません</translation>
    </message>
    <message>
        <source>The SMTP server %1 could not be reached: %2</source>
        <translation>SMTPサーバー %1 に接続できませんでした: %2</translation>
    </message>
    <message>
        <source>The SMTP server did not answer in time.</source>
        <translation>SMTPサーバーが時間内に応答しませんでした。</translation>
    </message>
    <message>
        <source>The SMTP server closed the connection.</source>
        <translation>SMTPサーバーが接続を切断しました。</translation>
    </message>
    <message>
        <source>The connection to the SMTP server failed: %1</source>
        <translation>SMTPサーバーへの接続に失敗しました: %1</translation>
    </message>
    <message>
        <source>The mail was sent, but the SMTP server refused these recipients, who will not receive it:</source>
        <translation>メールは送信されましたが、SMTPサーバーが次の受信者を拒否したため、これらの受信者には届きません:</translation>
    </message>
    <message>
        <source>The mail was not sent: the SMTP server refused every recipient:</source>
        <translation>メールは送信されませんでした: SMTPサーバーがすべての受信者を拒否しました:</translation>
    </message>
    <message>
        <source>Mail through %1 failed: %2</source>
        <translation>%1 経由のメールは失敗しました: %2</translation>
    </message>
    <message>
        <source>Mail through %1 reached only some recipients: %2</source>
        <translation>%1 経由のメールは一部の受信者にしか届きませんでした: %2</translation>
    </message>
</context>
<context>
    <name>SysInfoPage</name>
    <message>
        <source>Temperature</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>Fan Speed</source>
        <translation>ファン速度</translation>
    </message>
    <message>
        <source>Voltage</source>
        <translation>電圧</translation>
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
        <translation>システム情報なし</translation>
    </message>
</context>
<context>
    <name>SystemInfoWindow</name>
    <message>
        <source>Temperature</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>Fan Speed</source>
        <translation>ファン速度</translation>
    </message>
    <message>
        <source>Voltage</source>
        <translation>電圧</translation>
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
        <translation>システム情報なし</translation>
    </message>
</context>
<context>
    <name>VXRaidMgrDlg</name>
    <message>
        <source>Minimize window</source>
        <translation>ウィンドウを最小化</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>ウィンドウを閉じる</translation>
    </message>
    <message>
        <source>Turn off the buzzer</source>
        <translation>ブザーを止める</translation>
    </message>
    <message>
        <source>Basic mode</source>
        <translation>ベーシックモード</translation>
    </message>
    <message>
        <source>Advanced mode</source>
        <translation>アドバンスモード</translation>
    </message>
    <message>
        <source>No disk could be opened: %1.</source>
        <translation>ディスクを開けませんでした: %1。</translation>
    </message>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>バージョン情報(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Open window</source>
        <translation>ウィンドウを開く(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Close window</source>
        <translation>ウィンドウを閉じる(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>終了(&amp;Q)</translation>
    </message>
    <message>
        <source>Events will not be logged: the program folder %1 cannot be written (%2) and there is no data folder to use instead.</source>
        <translation>イベントは記録されません: プログラムフォルダ %1 に書き込めず (%2)、代わりに使えるデータフォルダもありません。</translation>
    </message>
    <message>
        <source>Events will not be logged: neither the program folder %1 nor the data folder %2 can be written (%3).</source>
        <translation>イベントは記録されません: プログラムフォルダ %1 にもデータフォルダ %2 にも書き込めません (%3)。</translation>
    </message>
    <message>
        <source>Events will not be logged: the event log %1 cannot be written (%2).</source>
        <translation>イベントは記録されません: イベントログ %1 に書き込めません (%2)。</translation>
    </message>
    <message>
        <source>Events will not be logged: %1</source>
        <translation>イベントは記録されません: %1</translation>
    </message>
    <message>
        <source>Events will not be logged: the program folder %1 cannot be written, and the data folder %2 cannot be made (%3).</source>
        <translation>イベントは記録されません: プログラムフォルダ %1 に書き込めず、データフォルダ %2 も作成できません (%3)。</translation>
    </message>
    <message>
        <source>Test mail (outcome at %1):</source>
        <translation>テストメール (結果 %1):</translation>
    </message>
    <message>
        <source>Mail of the event at %1: %2</source>
        <translation>%1 のイベントのメール: %2</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AboutWindow</name>
    <message>
        <source>OK button</source>
        <translation>确定按钮</translation>
    </message>
</context>
<context>
    <name>ButtonBackupPage</name>
    <message>
        <source>Program Path:</source>
        <translation>程序路径:</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>浏览(&amp;B)</translation>
    </message>
    <message>
        <source>Program Arguments:</source>
        <translation>程序参数:</translation>
    </message>
    <message>
        <source>Apply the backup program settings...</source>
        <translation>应用备份程序设置...</translation>
    </message>
    <message>
        <source>Cancel the backup program settings...</source>
        <translation>取消备份程序设置...</translation>
    </message>
    <message>
        <source>Select backup program file</source>
        <translation>选择备份程序文件</translation>
    </message>
    <message>
        <source>execution file</source>
        <translation>可执行文件</translation>
    </message>
    <message>
        <source>The backup program path is empty. Please fill the path.</source>
        <translation>备份程序路径为空。请填写路径。</translation>
    </message>
    <message>
        <source>The backup program argument is empty. Please fill the argument.</source>
        <translation>备份程序参数为空。请填写参数。</translation>
    </message>
    <message>
        <source>Apply the button backup settings successfully.</source>
        <translation>已成功应用一键备份设置。</translation>
    </message>
    <message>
        <source>Fail to write the button backup settings! The previous settings are kept.</source>
        <translation>无法写入一键备份设置！保留之前的设置。</translation>
    </message>
</context>
<context>
    <name>CVXRaidAPI</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>OK button</source>
        <translation>确定按钮</translation>
    </message>
    <message>
        <source>Disk</source>
        <translation>磁盘</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>控制器</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Unused</source>
        <translation>未使用</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>配置</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>This program is protected by copyright law. All rights reserved.</source>
        <translation>本程序受著作权法保护。保留所有权利。</translation>
    </message>
    <message>
        <source>RAID and Disk Information</source>
        <translation>RAID 与磁盘信息</translation>
    </message>
    <message>
        <source>Event Log Viewer</source>
        <translation>事件日志查看器</translation>
    </message>
    <message>
        <source>Basic RAID Configuration</source>
        <translation>基本 RAID 配置</translation>
    </message>
    <message>
        <source>SMART Information</source>
        <translation>SMART 信息</translation>
    </message>
    <message>
        <source>Email Notification and Event Settings</source>
        <translation>邮件通知与事件设置</translation>
    </message>
    <message>
        <source>Advanced RAID Configuration</source>
        <translation>高级 RAID 配置</translation>
    </message>
    <message>
        <source>Firmware Information</source>
        <translation>固件信息</translation>
    </message>
    <message>
        <source>System Information</source>
        <translation>系统信息</translation>
    </message>
    <message>
        <source>No Controller</source>
        <translation>无控制器</translation>
    </message>
    <message>
        <source>Configure RAID</source>
        <translation>配置 RAID</translation>
    </message>
    <message>
        <source>Support Password</source>
        <translation>启用密码</translation>
    </message>
    <message>
        <source>New Volume</source>
        <translation>新建卷</translation>
    </message>
    <message>
        <source>No RAID!</source>
        <translation>没有 RAID！</translation>
    </message>
    <message>
        <source>Spare</source>
        <translation>热备盘</translation>
    </message>
    <message>
        <source>One button Backup Settings</source>
        <translation>一键备份设置</translation>
    </message>
    <message>
        <source>Bad</source>
        <translation>损坏</translation>
    </message>
    <message>
        <source>Unauthorized copying or distribution of this program is prohibited.</source>
        <translation>禁止未经授权复制或分发本程序。</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>应用(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>取消(&amp;C)</translation>
    </message>
    <message>
        <source>Apply the specified RAID configuration...</source>
        <translation>应用指定的 RAID 配置...</translation>
    </message>
    <message>
        <source>Cancel the specified RAID configuration...</source>
        <translation>取消指定的 RAID 配置...</translation>
    </message>
    <message>
        <source>The previous RAID Configuration has not finished yet.
Please do it again when the previous RAID Configuration has finished.</source>
        <translation>上一次 RAID 配置尚未完成。
请在上一次 RAID 配置完成后再执行。</translation>
    </message>
    <message>
        <source>The deleted RAID(s) have the password.
You could NOT uncheck it and should enter the password.</source>
        <translation>要删除的 RAID 设有密码。
不能取消勾选，必须输入密码。</translation>
    </message>
    <message>
        <source>Please enter the following characters for the password.</source>
        <translation>密码请使用以下字符。</translation>
    </message>
    <message>
        <source>Please enter the password of the deleted RAID(s) before doing the RAID configuration.</source>
        <translation>执行 RAID 配置前，请输入要删除的 RAID 的密码。</translation>
    </message>
    <message>
        <source>The password is wrong. Please enter the correct password for the deleted RAID(s).</source>
        <translation>密码错误。请输入要删除的 RAID 的正确密码。</translation>
    </message>
    <message>
        <source>The password is too long. Please enter at most 8 characters for the password.</source>
        <translation>密码太长。密码最多 8 个字符。</translation>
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
        <translation>克隆</translation>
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
        <translation>删除所有 RAID</translation>
    </message>
    <message>
        <source>Broken</source>
        <translation>损坏</translation>
    </message>
    <message>
        <source>Degraded</source>
        <translation>降级</translation>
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
        <translation>扩展中</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>备份中</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>编号</translation>
    </message>
    <message>
        <source>Raid Name</source>
        <translation>RAID 名称</translation>
    </message>
    <message>
        <source>Raid Level</source>
        <translation>RAID 级别</translation>
    </message>
    <message>
        <source>Capacity</source>
        <translation>容量</translation>
    </message>
    <message>
        <source>Disk No.</source>
        <translation>磁盘编号</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>A member disk is plugged in.</source>
        <translation>成员磁盘已插入。</translation>
    </message>
    <message>
        <source>A member disk is unplugged.</source>
        <translation>成员磁盘已拔出。</translation>
    </message>
    <message>
        <source>The disk is plugged in.</source>
        <translation>磁盘已插入。</translation>
    </message>
    <message>
        <source>The disk is unplugged.</source>
        <translation>磁盘已拔出。</translation>
    </message>
    <message>
        <source> is in NORMAL state.</source>
        <translation> 处于正常状态。</translation>
    </message>
    <message>
        <source> is in DEGRADED state.</source>
        <translation> 处于降级状态。</translation>
    </message>
    <message>
        <source> is in BROKEN state.</source>
        <translation> 处于损坏状态。</translation>
    </message>
    <message>
        <source> is in REBUILDING state.</source>
        <translation> 正在重建。</translation>
    </message>
    <message>
        <source> is in Backup state.</source>
        <translation> 正在备份。</translation>
    </message>
    <message>
        <source> has been rebuilt successfully.</source>
        <translation> 已成功重建。</translation>
    </message>
    <message>
        <source> is created.</source>
        <translation> 已创建。</translation>
    </message>
    <message>
        <source> is deleted.</source>
        <translation> 已删除。</translation>
    </message>
    <message>
        <source>The rebuilding process is suspended.</source>
        <translation>重建过程已暂停。</translation>
    </message>
    <message>
        <source>The voltage is abnormal.</source>
        <translation>电压异常。</translation>
    </message>
    <message>
        <source>The fan speed is abnormal.</source>
        <translation>风扇转速异常。</translation>
    </message>
    <message>
        <source>The temperature is abnormal.</source>
        <translation>温度异常。</translation>
    </message>
    <message>
        <source>This disk has the following error(s):</source>
        <translation>此磁盘存在以下错误:</translation>
    </message>
    <message>
        <source>Access Disk Signature Error</source>
        <translation>访问磁盘签名错误</translation>
    </message>
    <message>
        <source>Initialize RAID Info Sector Error</source>
        <translation>初始化 RAID 信息扇区错误</translation>
    </message>
    <message>
        <source>PIO Read Error</source>
        <translation>PIO 读取错误</translation>
    </message>
    <message>
        <source>PIO Write Error</source>
        <translation>PIO 写入错误</translation>
    </message>
    <message>
        <source>Read Disk Log Error</source>
        <translation>读取磁盘日志错误</translation>
    </message>
    <message>
        <source>Read Disk SMART Info Error</source>
        <translation>读取磁盘 SMART 信息错误</translation>
    </message>
    <message>
        <source>Disk Damage Error</source>
        <translation>磁盘损坏错误</translation>
    </message>
    <message>
        <source>Bad Sector Error</source>
        <translation>坏扇区错误</translation>
    </message>
    <message>
        <source>Page 0 is NULL Member</source>
        <translation>页 0 成员为空</translation>
    </message>
    <message>
        <source>Page 1 is NULL Member</source>
        <translation>页 1 成员为空</translation>
    </message>
    <message>
        <source>Page 0 Damage Error</source>
        <translation>页 0 损坏错误</translation>
    </message>
    <message>
        <source>Page 1 Damage Error</source>
        <translation>页 1 损坏错误</translation>
    </message>
    <message>
        <source>Access Page 0 RAID Info Sector Error</source>
        <translation>访问页 0 RAID 信息扇区错误</translation>
    </message>
    <message>
        <source>Access Page 1 RAID Info Sector Error</source>
        <translation>访问页 1 RAID 信息扇区错误</translation>
    </message>
    <message>
        <source>Raw Read Error Rate</source>
        <translation>底层数据读取错误率</translation>
    </message>
    <message>
        <source>Spin up Time</source>
        <translation>主轴起旋时间</translation>
    </message>
    <message>
        <source>Start/Stop Count</source>
        <translation>启动/停止计数</translation>
    </message>
    <message>
        <source>Reallocated sectors Count</source>
        <translation>重映射扇区计数</translation>
    </message>
    <message>
        <source>Seek Error Rate</source>
        <translation>寻道错误率</translation>
    </message>
    <message>
        <source>Power-On Hours</source>
        <translation>通电时间</translation>
    </message>
    <message>
        <source>Spin Retry Count</source>
        <translation>主轴起旋重试次数</translation>
    </message>
    <message>
        <source>Device Power Cycle Count</source>
        <translation>设备通电周期计数</translation>
    </message>
    <message>
        <source>Airflow Temperature</source>
        <translation>气流温度</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>Hardware ECC recovered</source>
        <translation>硬件 ECC 恢复</translation>
    </message>
    <message>
        <source>Current Pending Sector Count</source>
        <translation>当前待映射扇区计数</translation>
    </message>
    <message>
        <source>Uncorrectable Sector Count</source>
        <translation>无法校正的扇区计数</translation>
    </message>
    <message>
        <source>UltraDMA CRC Error Count</source>
        <translation>UltraDMA CRC 错误计数</translation>
    </message>
    <message>
        <source>Write Error Rate (Multi Zone Error Rate)</source>
        <translation>写入错误率 (多区错误率)</translation>
    </message>
    <message>
        <source>Data Address Mark Errors</source>
        <translation>数据地址标记错误</translation>
    </message>
    <message>
        <source>The controller is not watched: the disk it is reached through is left alone, so its events are not seen and its pages do not show its present state.</source>
        <translation>此控制器未被监视：用于访问它的磁盘保持原样未写入，因此无法检测其事件，页面也不显示其当前状态。</translation>
    </message>
    <message>
        <source>Release the disk (unmount what is mounted from it, or stop the array, volume group or program that uses it) and the controller is watched again. A disk another program wrote during an exchange is written again only after the manager is restarted.</source>
        <translation>请释放该磁盘 (卸载其上挂载的内容，或停止使用它的阵列、卷组或程序)，控制器随后会重新被监视。在通信期间被其他程序写入的磁盘，只有在重新启动管理程序后才会再次写入。</translation>
    </message>
    <message>
        <source>The controller is watched again: its disk is no longer left alone.</source>
        <translation>控制器重新被监视：其磁盘不再保持原样。</translation>
    </message>
    <message>
        <source>Not watched</source>
        <translation>未监视</translation>
    </message>
    <message>
        <source>A disk is left alone, so a RAID controller behind it cannot be found through it: once the disk is released, restart the manager to find the controller.</source>
        <translation>磁盘保持原样未写入，因此无法通过它找到其后的 RAID 控制器：释放该磁盘后，请重新启动管理程序以找到控制器。</translation>
    </message>
    <message>
        <source>Nothing was sent to %1: it is not watched, because the disk it is reached through is left alone.</source>
        <translation>未向%1发送任何内容：用于访问它的磁盘保持原样未写入，因此它未被监视。</translation>
    </message>
</context>
<context>
    <name>ConfigurationAdvPage</name>
    <message>
        <source>Create RAID</source>
        <translation>创建 RAID</translation>
    </message>
    <message>
        <source>Delete RAID</source>
        <translation>删除 RAID</translation>
    </message>
    <message>
        <source>You could NOT delete these RAIDs together since they have different passwords.
Please delete them one by one.</source>
        <translation>这些 RAID 的密码不同，无法一起删除。
请逐个删除。</translation>
    </message>
    <message>
        <source>No RAID is selected for removal.</source>
        <translation>未选择要删除的 RAID。</translation>
    </message>
    <message>
        <source>Deleteing RAID will result in the specified volumes being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation>删除 RAID 将删除指定的卷，数据将会丢失。
是否继续？</translation>
    </message>
    <message>
        <source>The selected RAID has no disk left to remove it from.</source>
        <translation>所选 RAID 已没有可移除的磁盘。</translation>
    </message>
    <message>
        <source>Too many disks are selected for building RAID 1. Please exactly select 2 disks for building RAID 1.</source>
        <translation>为构建 RAID 1 选择的磁盘过多。构建 RAID 1 请恰好选择 2 个磁盘。</translation>
    </message>
    <message>
        <source>Please choose at least 4 disks for Raid 10 and the number of the disks should be a multiple of two.</source>
        <translation>RAID 10 请至少选择 4 个磁盘，且磁盘数量须为 2 的倍数。</translation>
    </message>
    <message>
        <source>The new volume has no capacity. Please choose its disks and its size again.</source>
        <translation>新卷没有容量。请重新选择其磁盘和大小。</translation>
    </message>
    <message>
        <source>The new volume: %1 of %2, on %3.</source>
        <translation>新卷：%2 的 %1，磁盘 %3。</translation>
    </message>
    <message>
        <source>Please enter the password for this newly created RAID before doing the RAID configuration.</source>
        <translation>执行 RAID 配置前，请为新建的 RAID 输入密码。</translation>
    </message>
    <message>
        <source>Specifying a RAID configuration will result in the volumes on the specified disks being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation>指定 RAID 配置将删除所选磁盘上的卷，数据将会丢失。
是否继续？</translation>
    </message>
    <message>
        <source>None of the disks of %1 is present, so it cannot be deleted.
Nothing was deleted: untick it to delete the other RAID volumes.</source>
        <translation>%1 的磁盘均不存在，因此无法删除。
未删除任何内容：请取消勾选它以删除其他 RAID 卷。</translation>
    </message>
    <message>
        <source>%1 needs at least %2 disks with room for a new volume; this controller has %3.</source>
        <translation>%1 至少需要 %2 个有空间容纳新卷的磁盘；此控制器有 %3 个。</translation>
    </message>
    <message>
        <source>No RAID level can be chosen: a new volume needs at least 2 disks with room for it, and this controller has %1.</source>
        <translation>无法选择 RAID 级别：新卷至少需要 2 个有空间的磁盘，而此控制器只有 %1 个。</translation>
    </message>
</context>
<context>
    <name>ConfigurationPage</name>
    <message>
        <source>Please enter the password for this newly created RAID before doing the RAID configuration.</source>
        <translation>执行 RAID 配置前，请为新建的 RAID 输入密码。</translation>
    </message>
    <message>
        <source>Specifying a basic RAID configuration will result in all previous volumes being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation>指定基本 RAID 配置将删除之前所有的卷，数据将会丢失。
是否继续？</translation>
    </message>
    <message>
        <source>Selecting &lt;DELETE ALL RAID(s)&gt; will result in all previous volumes being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation>选择 &lt;删除所有 RAID&gt; 将删除之前所有的卷，数据将会丢失。
是否继续？</translation>
    </message>
    <message>
        <source>Detect no RAID!</source>
        <translation>未检测到 RAID！</translation>
    </message>
    <message>
        <source>To be deleted: %1</source>
        <translation>将删除: %1</translation>
    </message>
    <message>
        <source>Not deleted, since none of their disks is present: %1</source>
        <translation>因其磁盘均不存在而不会删除: %1</translation>
    </message>
    <message>
        <source>Selecting &lt;DELETE ALL RAID(s)&gt; will result in the volumes named below being deleted and their data will be lost.</source>
        <translation>选择 &lt;DELETE ALL RAID(s)&gt; 将删除下面列出的卷，其数据将会丢失。</translation>
    </message>
    <message>
        <source>Do you want to continue it?</source>
        <translation>是否继续?</translation>
    </message>
    <message>
        <source>None of the listed RAID volumes can be deleted, since none of their disks is present: %1</source>
        <translation>列出的 RAID 卷均无法删除，因为其磁盘均不存在: %1</translation>
    </message>
    <message>
        <source>To be deleted on Controller %1: %2</source>
        <translation>将从控制器 %1 删除: %2</translation>
    </message>
</context>
<context>
    <name>EmailPage</name>
    <message>
        <source>Disk Inserted</source>
        <translation>磁盘插入</translation>
    </message>
    <message>
        <source>Rebuilding process finishes</source>
        <translation>重建完成</translation>
    </message>
    <message>
        <source>A new RAID is created</source>
        <translation>新建 RAID</translation>
    </message>
    <message>
        <source>RAID in degrade mode</source>
        <translation>RAID 降级</translation>
    </message>
    <message>
        <source>The temperature is abnormal</source>
        <translation>温度异常</translation>
    </message>
    <message>
        <source>The voltage is abnormal</source>
        <translation>电压异常</translation>
    </message>
    <message>
        <source>The fan speed is abnormal</source>
        <translation>风扇转速异常</translation>
    </message>
    <message>
        <source>Disk unplugged</source>
        <translation>磁盘拔出</translation>
    </message>
    <message>
        <source>A RAID is deleted</source>
        <translation>RAID 被删除</translation>
    </message>
    <message>
        <source>RAID in broken mode</source>
        <translation>RAID 损坏</translation>
    </message>
    <message>
        <source>Rebuilding process fails</source>
        <translation>重建失败</translation>
    </message>
    <message>
        <source>Data Read/write fails</source>
        <translation>数据读写失败</translation>
    </message>
    <message>
        <source>SMTP Server Name:</source>
        <translation>SMTP 服务器名称:</translation>
    </message>
    <message>
        <source>Please enter your mail server name, such as &apos;smtp.mailhost.example&apos;.</source>
        <translation>请输入邮件服务器名称，例如 &apos;smtp.mailhost.example&apos;。</translation>
    </message>
    <message>
        <source>SMTP Server Port:</source>
        <translation>SMTP 服务器端口:</translation>
    </message>
    <message>
        <source>Please enter your mail server port number, normally it is &apos;25&apos;.</source>
        <translation>请输入邮件服务器端口号，通常为 &apos;25&apos;。</translation>
    </message>
    <message>
        <source>Sender E-mail:</source>
        <translation>发件人邮箱:</translation>
    </message>
    <message>
        <source>Please enter the sender&apos;s e-mail address, such as &apos;raid.monitor@mailhost.example&apos;.</source>
        <translation>请输入发件人邮箱地址，例如 &apos;raid.monitor@mailhost.example&apos;。</translation>
    </message>
    <message>
        <source>Sender Username:</source>
        <translation>发件人用户名:</translation>
    </message>
    <message>
        <source>Please enter the sender&apos;s username, such as &apos;tester&apos;.</source>
        <translation>请输入发件人用户名，例如 &apos;tester&apos;。</translation>
    </message>
    <message>
        <source>Sender Password:</source>
        <translation>发件人密码:</translation>
    </message>
    <message>
        <source>Please enter the sender&apos;s password. The password will be authenticated by the specified mail server when sending mail.</source>
        <translation>请输入发件人密码。发送邮件时，该密码将由指定的邮件服务器验证。</translation>
    </message>
    <message>
        <source>Recipient E-mail(s):</source>
        <translation>收件人邮箱:</translation>
    </message>
    <message>
        <source>Please enter the recipients&apos; e-mail addresses. Multiple recipients&apos; e-mail addresses are separated by &apos;;&apos;.</source>
        <translation>请输入收件人邮箱地址。多个收件人地址以 &apos;;&apos; 分隔。</translation>
    </message>
    <message>
        <source>Select event(s) for notification:</source>
        <translation>选择要通知的事件:</translation>
    </message>
    <message>
        <source>Select all events</source>
        <translation>选择所有事件</translation>
    </message>
    <message>
        <source>Clear all events</source>
        <translation>清除所有事件</translation>
    </message>
    <message>
        <source>Send Mail &amp;Test</source>
        <translation>发送测试邮件(&amp;T)</translation>
    </message>
    <message>
        <source>Send a mail to the specified recipient(s) for testing...</source>
        <translation>向指定的收件人发送测试邮件...</translation>
    </message>
    <message>
        <source>&amp;Load From Profile</source>
        <translation>从配置文件载入(&amp;L)</translation>
    </message>
    <message>
        <source>Load the mail settings from a profile...</source>
        <translation>从配置文件载入邮件设置...</translation>
    </message>
    <message>
        <source>&amp;Save To Profile</source>
        <translation>保存到配置文件(&amp;S)</translation>
    </message>
    <message>
        <source>Save the mail settings to a profile...</source>
        <translation>将邮件设置保存到配置文件...</translation>
    </message>
    <message>
        <source>Apply the specified e-mail notification settings and event settings...</source>
        <translation>应用指定的邮件通知设置和事件设置...</translation>
    </message>
    <message>
        <source>Cancel the specified e-mail notification settings and event settings...</source>
        <translation>取消指定的邮件通知设置和事件设置...</translation>
    </message>
    <message>
        <source>The SMTP server name is empty. Please enter the SMTP server name.</source>
        <translation>SMTP 服务器名称为空。请输入 SMTP 服务器名称。</translation>
    </message>
    <message>
        <source>The SMTP server port number is empty. Please enter the SMTP port number.</source>
        <translation>SMTP 服务器端口号为空。请输入 SMTP 端口号。</translation>
    </message>
    <message>
        <source>The sender is empty. Please enter the sender.</source>
        <translation>发件人为空。请输入发件人。</translation>
    </message>
    <message>
        <source>The recipient is empty. Please enter the recipient(s).</source>
        <translation>收件人为空。请输入收件人。</translation>
    </message>
    <message>
        <source>Fail to write the profile!
The email notification and event settings are in force until the program ends, but they could not be saved.</source>
        <translation>无法写入配置文件！
邮件通知和事件设置在程序结束前有效，但未能保存。</translation>
    </message>
    <message>
        <source>Apply the email notification and event settings successfully.</source>
        <translation>已成功应用邮件通知和事件设置。</translation>
    </message>
    <message>
        <source>It has sent a test mail to the specified recipient(s) already.</source>
        <translation>已向指定的收件人发送测试邮件。</translation>
    </message>
    <message>
        <source>Fail to write the profile!</source>
        <translation>无法写入配置文件！</translation>
    </message>
    <message>
        <source>Fail to open the profile!</source>
        <translation>无法打开配置文件！</translation>
    </message>
    <message>
        <source>The saved password cannot be read on this computer. Please enter the password again.</source>
        <translation>无法在此计算机上读取已保存的密码。请重新输入密码。</translation>
    </message>
    <message>
        <source>Save the mail settings to the profile</source>
        <translation>将邮件设置保存到配置文件</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>配置文件</translation>
    </message>
    <message>
        <source>Load the mail settings from the profile</source>
        <translation>从配置文件载入邮件设置</translation>
    </message>
    <message>
        <source>%1 holds damaged settings; they are not used and the file is left as it is:</source>
        <translation>%1 含有损坏的设置；这些设置不予使用，文件保持原样:</translation>
    </message>
    <message>
        <source>SMTP server name &quot;%1&quot;: holds control characters</source>
        <translation>SMTP 服务器名 &quot;%1&quot;: 含有控制字符</translation>
    </message>
    <message>
        <source>SMTP server port &quot;%1&quot;: not a port number from 1 to 65535</source>
        <translation>SMTP 服务器端口 &quot;%1&quot;: 不是 1 到 65535 之间的端口号</translation>
    </message>
    <message>
        <source>Sender &quot;%1&quot;: holds control characters</source>
        <translation>发件人 &quot;%1&quot;: 含有控制字符</translation>
    </message>
    <message>
        <source>Recipients &quot;%1&quot;: hold control characters</source>
        <translation>收件人 &quot;%1&quot;: 含有控制字符</translation>
    </message>
    <message>
        <source>The key file must belong to you and be readable by you alone (chmod 600). If it is removed, a new key is made and every password sealed with the old one must be entered again.</source>
        <translation>密钥文件必须属于您并且只有您可以读取 (chmod 600)。如果删除它，将生成新密钥，所有用旧密钥封存的密码都必须重新输入。</translation>
    </message>
    <message>
        <source>There is no place for the key file that seals the password: neither XDG_CONFIG_HOME nor HOME is set.</source>
        <translation>没有存放封存密码的密钥文件的位置: 既未设置 XDG_CONFIG_HOME 也未设置 HOME。</translation>
    </message>
    <message>
        <source>The key file %1 that sealed it does not exist.</source>
        <translation>封存它的密钥文件 %1 不存在。</translation>
    </message>
    <message>
        <source>The key file %1 cannot be created: %2. Its folder must be writable for you.</source>
        <translation>无法创建密钥文件 %1: %2。其所在文件夹必须对您可写。</translation>
    </message>
    <message>
        <source>The key file %1 is not a regular file, so it is not used.</source>
        <translation>密钥文件 %1 不是普通文件，因此不予使用。</translation>
    </message>
    <message>
        <source>The key file %1 belongs to another user (user id %2), so it is not used.</source>
        <translation>密钥文件 %1 属于其他用户 (用户 ID %2)，因此不予使用。</translation>
    </message>
    <message>
        <source>The key file %1 may be read by other users (mode %2), so it is not used.</source>
        <translation>密钥文件 %1 可被其他用户读取 (模式 %2)，因此不予使用。</translation>
    </message>
    <message>
        <source>The key file %1 does not hold a key (it must be 32 bytes long), so it is not used.</source>
        <translation>密钥文件 %1 不含密钥 (必须为 32 字节)，因此不予使用。</translation>
    </message>
    <message>
        <source>The key file %1 cannot be read: %2.</source>
        <translation>无法读取密钥文件 %1: %2。</translation>
    </message>
    <message>
        <source>The password cannot be sealed for storing.</source>
        <translation>无法封存密码以便保存。</translation>
    </message>
    <message>
        <source>%1 is not a mail profile; nothing was changed.</source>
        <translation>%1 不是邮件配置文件，未做任何更改。</translation>
    </message>
    <message>
        <source>Sender username &quot;%1&quot;: holds control characters</source>
        <translation>发件人用户名 &quot;%1&quot;: 含有控制字符</translation>
    </message>
    <message>
        <source>Sender password: damaged, neither a sealed nor a plain password. Please enter the password again.</source>
        <translation>发件人密码: 已损坏，既不是封存的密码也不是明文密码。请重新输入密码。</translation>
    </message>
    <message>
        <source>SMTP server name</source>
        <translation>SMTP 服务器名称</translation>
    </message>
    <message>
        <source>SMTP server port</source>
        <translation>SMTP 服务器端口</translation>
    </message>
    <message>
        <source>Sender e-mail</source>
        <translation>发件人邮箱</translation>
    </message>
    <message>
        <source>Recipient e-mail(s)</source>
        <translation>收件人邮箱</translation>
    </message>
    <message>
        <source>Sender username</source>
        <translation>发件人用户名</translation>
    </message>
    <message>
        <source>Sender password</source>
        <translation>发件人密码</translation>
    </message>
    <message>
        <source>%1: holds a line break.</source>
        <translation>%1: 含有换行符。</translation>
    </message>
    <message>
        <source>%1: holds a control character.</source>
        <translation>%1: 含有控制字符。</translation>
    </message>
    <message>
        <source>The settings would take %1 bytes, more than the %2 bytes that a settings file may hold. The longest is %3, with %4 characters.</source>
        <translation>这些设置将占用 %1 字节，超过设置文件可容纳的 %2 字节。最长的是 %3，共 %4 个字符。</translation>
    </message>
    <message>
        <source>The email notification and event settings were not applied:</source>
        <translation>邮件通知和事件设置未被应用:</translation>
    </message>
    <message>
        <source>%1: holds a character that the settings file cannot store. A password can hold only Latin-1 characters (Western European letters, digits and signs).</source>
        <translation>%1: 含有设置文件无法保存的字符。密码只能包含 Latin-1 字符（西欧字母、数字和符号）。</translation>
    </message>
</context>
<context>
    <name>EventLogPage</name>
    <message>
        <source>No.</source>
        <translation>编号</translation>
    </message>
    <message>
        <source>Issued Module</source>
        <translation>发出模块</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>&amp;Save To File</source>
        <translation>保存到文件(&amp;S)</translation>
    </message>
    <message>
        <source>Save the event logs to a file...</source>
        <translation>将事件日志保存到文件...</translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation>清除(&amp;C)</translation>
    </message>
    <message>
        <source>Clear all the event logs...</source>
        <translation>清除所有事件日志...</translation>
    </message>
    <message>
        <source>No event logs!</source>
        <translation>没有事件日志！</translation>
    </message>
    <message>
        <source>Save the event logs to a file</source>
        <translation>将事件日志保存到文件</translation>
    </message>
    <message>
        <source>Log file</source>
        <translation>日志文件</translation>
    </message>
    <message>
        <source>Fail to save the event logs!</source>
        <translation>无法保存事件日志！</translation>
    </message>
    <message>
        <source>Pressing &lt;Clear&gt; button will result in all previous event logs being deleted permanently.
Do you want to continue it?</source>
        <translation>按下 &lt;清除&gt; 按钮将永久删除之前所有的事件日志。
是否继续？</translation>
    </message>
    <message>
        <source>Fail to delete the event log file! Its event logs will be shown again the next time the program starts.</source>
        <translation>无法删除事件日志文件！下次程序启动时将再次显示其中的事件日志。</translation>
    </message>
    <message>
        <source>The event log file was emptied, rewritten or replaced while the question was open, so it was left as it is: the event logs it holds now will be shown the next time the program starts.</source>
        <translation>询问期间事件日志文件被清空、改写或替换，因此保持原样：文件中现有的事件日志将在下次程序启动时显示。</translation>
    </message>
    <message>
        <source>Fail to delete the event log file! %1</source>
        <translation>无法删除事件日志文件！%1</translation>
    </message>
</context>
<context>
    <name>FirmwarePage</name>
    <message>
        <source>Firmware Update</source>
        <translation>固件更新</translation>
    </message>
    <message>
        <source>Select Firmware:</source>
        <translation>选择固件:</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>浏览(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation>更新(&amp;U)</translation>
    </message>
    <message>
        <source>Fail to read the firmware file!</source>
        <translation>无法读取固件文件！</translation>
    </message>
    <message>
        <source>Fail to open the firmware file!</source>
        <translation>无法打开固件文件！</translation>
    </message>
    <message>
        <source>The program is ending: the firmware update was not started. The firmware is unchanged.</source>
        <translation>程序正在结束：固件更新未开始。固件未更改。</translation>
    </message>
    <message>
        <source>Update the firmware successfully! Please shutdown the system and then restart it to take effect!</source>
        <translation>固件更新成功！请关闭系统后重新启动以使其生效！</translation>
    </message>
    <message>
        <source>Incorrect vendor id! Fail to update the firmware!</source>
        <translation>厂商 ID 不正确！固件更新失败！</translation>
    </message>
    <message>
        <source>Incorrect chip id! Fail to update the firmware!</source>
        <translation>芯片 ID 不正确！固件更新失败！</translation>
    </message>
    <message>
        <source>Incorrect header id! Fail to update the firmware!</source>
        <translation>文件头 ID 不正确！固件更新失败！</translation>
    </message>
    <message>
        <source>Incorrect product id! Fail to update the firmware!</source>
        <translation>产品 ID 不正确！固件更新失败！</translation>
    </message>
    <message>
        <source>Incorrect chip version! Fail to update the firmware!</source>
        <translation>芯片版本不正确！固件更新失败！</translation>
    </message>
    <message>
        <source>Incorrect binary format! Fail to update the firmware!</source>
        <translation>二进制格式不正确！固件更新失败！</translation>
    </message>
    <message>
        <source>Incorrect product name! Fail to update the firmware!</source>
        <translation>产品名称不正确！固件更新失败！</translation>
    </message>
    <message>
        <source>Incorrect manufacturer name! Fail to update the firmware!</source>
        <translation>制造商名称不正确！固件更新失败！</translation>
    </message>
    <message>
        <source>Incorrect file checksum! Fail to update the firmware!</source>
        <translation>文件校验和不正确！固件更新失败！</translation>
    </message>
    <message>
        <source>Incorrect interface! Fail to update the firmware!</source>
        <translation>接口不正确！固件更新失败！</translation>
    </message>
    <message>
        <source>Incorrect commands! Fail to update the firmware!</source>
        <translation>命令不正确！固件更新失败！</translation>
    </message>
    <message>
        <source>Fail to erase the flash!</source>
        <translation>无法擦除闪存！</translation>
    </message>
    <message>
        <source>Fail to read the flash!</source>
        <translation>无法读取闪存！</translation>
    </message>
    <message>
        <source>Fail to write the flash!</source>
        <translation>无法写入闪存！</translation>
    </message>
    <message>
        <source>Incorrect RAID IC type! Fail to update the flash!</source>
        <translation>RAID 芯片类型不正确！闪存更新失败！</translation>
    </message>
    <message>
        <source>Fail to verify the flash!</source>
        <translation>闪存校验失败！</translation>
    </message>
    <message>
        <source>Unknown error! Fail to update the firmware!</source>
        <translation>未知错误！固件更新失败！</translation>
    </message>
    <message>
        <source>Please update the firmware again!</source>
        <translation>请重新更新固件！</translation>
    </message>
    <message>
        <source>Please don&apos;t restart the system unless you update the firmware successfully!</source>
        <translation>在固件更新成功之前，请勿重新启动系统！</translation>
    </message>
    <message>
        <source>No Firmware Information</source>
        <translation>无固件信息</translation>
    </message>
    <message>
        <source>Product Name</source>
        <translation>产品名称</translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation>固件版本</translation>
    </message>
    <message>
        <source>Manufacturer</source>
        <translation>制造商</translation>
    </message>
    <message>
        <source>Flash Number</source>
        <translation>闪存编号</translation>
    </message>
    <message>
        <source>Select firmware file</source>
        <translation>选择固件文件</translation>
    </message>
    <message>
        <source>binary file</source>
        <translation>二进制文件</translation>
    </message>
    <message>
        <source>The previous firmware update has not finished yet.
Please do it again when the previous firmware update has finished.</source>
        <translation>上一次固件更新尚未完成。
请在上一次固件更新完成后再执行。</translation>
    </message>
    <message>
        <source>The program is ending: no firmware update is started now.</source>
        <translation>程序正在结束：现在不会开始固件更新。</translation>
    </message>
    <message>
        <source>No firmware file is selected. Please select a firmware file for update.</source>
        <translation>未选择固件文件。请选择要更新的固件文件。</translation>
    </message>
    <message>
        <source>The firmware file is too short to be a firmware image (%1 bytes at least).
Please select another firmware file.</source>
        <translation>固件文件太短，不是固件映像 (至少 %1 字节)。
请选择其他固件文件。</translation>
    </message>
    <message>
        <source>The firmware file was not read: it holds %1 bytes, and the program reads a firmware image into memory only up to %2 bytes (%3 MiB).
Please select another firmware file.</source>
        <translation>未读取固件文件: 该文件有 %1 字节，而程序读入内存的固件映像最多为 %2 字节 (%3 MiB)。
请选择其他固件文件。</translation>
    </message>
    <message>
        <source>The product name in the specified firmware binary file is mismatched with the controller firmware.
Do you want to continue it?</source>
        <translation>指定固件文件中的产品名称与控制器固件不匹配。
是否继续？</translation>
    </message>
    <message>
        <source>Another controller reports the serial number and model of this one, and nothing else tells them apart, so nothing was sent.</source>
        <translation>另一个控制器报告了与此控制器相同的序列号和型号，且没有其他可区分之处，因此未发送任何内容。</translation>
    </message>
</context>
<context>
    <name>MailNoticeBox</name>
    <message>
        <source>Mails that did not reach every recipient: %1, each listed below. The latest:</source>
        <translation>未送达所有收件人的邮件: %1 封 (逐一列于下方)。最新一封:</translation>
    </message>
    <message>
        <source>Earlier test mails, no longer listed one by one: %1</source>
        <translation>更早的测试邮件 (不再逐一列出): %1</translation>
    </message>
    <message>
        <source>Earlier mails of the event &quot;%1&quot;, no longer listed one by one: %2</source>
        <translation>事件“%1”的更早邮件 (不再逐一列出): %2</translation>
    </message>
    <message>
        <source>Mails that did not reach every recipient: %1, the latest %2 listed below, the earlier ones counted by event. The latest:</source>
        <translation>未送达所有收件人的邮件: %1 封 (下面列出最近的 %2 封，更早的按事件计数)。最新的:</translation>
    </message>
</context>
<context>
    <name>ManagerPresence</name>
    <message>
        <source>A firmware update is running. The program ends once it has finished and you have confirmed its result with OK.
Interrupting it could leave a controller that does not start.</source>
        <translation>正在进行固件更新。更新完成并且您按 OK 确认其结果后，程序将结束。
中断更新可能导致控制器无法启动。</translation>
    </message>
    <message>
        <source>The program has been asked to end while a firmware update is running. It ends as soon as the update has finished; its result is logged.
Interrupting it could leave a controller that does not start.</source>
        <translation>固件更新期间程序被要求结束。更新完成后程序将立即结束，其结果会记录到日志中。
中断更新可能导致控制器无法启动。</translation>
    </message>
    <message>
        <source>The firmware update of controller %1 (serial %2, model %3) was cut short: the program writing it through %4 ended before the update had finished.</source>
        <translation>控制器 %1（序列号 %2，型号 %3）的固件更新被中断：经由 %4 写入固件的程序在更新完成之前就结束了。</translation>
    </message>
    <message>
        <source>The firmware update of a controller of serial %1 and model %2 was cut short: the program writing it through %3 ended before the update had finished. None of the controllers found now can be told to be that one.</source>
        <translation>序列号为 %1、型号为 %2 的控制器的固件更新被中断：经由 %3 写入固件的程序在更新完成之前就结束了。无法确定当前找到的控制器中哪一个是该控制器。</translation>
    </message>
    <message>
        <source>The firmware update of a controller was cut short: the program writing it ended before the update had finished. Its record %1 is damaged and does not name the controller.</source>
        <translation>某个控制器的固件更新被中断：写入固件的程序在更新完成之前就结束了。其记录 %1 已损坏，无法指明是哪个控制器。</translation>
    </message>
    <message>
        <source>drive %1</source>
        <translation>驱动器 %1</translation>
    </message>
</context>
<context>
    <name>PageDialogs</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 已存在。
是否替换？</translation>
    </message>
    <message>
        <source>%1 does not exist.</source>
        <translation>%1 不存在。</translation>
    </message>
    <message>
        <source>%1 is a folder, not a file, and is not used.</source>
        <translation>%1 是文件夹而不是文件，不予使用。</translation>
    </message>
    <message>
        <source>%1 is a pipe (FIFO), not a regular file, and is not used.</source>
        <translation>%1 是管道 (FIFO) 而不是普通文件，不予使用。</translation>
    </message>
    <message>
        <source>%1 is a device, not a regular file, and is not used.</source>
        <translation>%1 是设备而不是普通文件，不予使用。</translation>
    </message>
    <message>
        <source>%1 is a socket, not a regular file, and is not used.</source>
        <translation>%1 是套接字而不是普通文件，不予使用。</translation>
    </message>
    <message>
        <source>%1 is not a regular file and is not used.</source>
        <translation>%1 不是普通文件，不予使用。</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2.</source>
        <translation>无法打开 %1: %2。</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2.</source>
        <translation>无法读取 %1: %2。</translation>
    </message>
    <message>
        <source>%1 is larger than %2 KiB; it is not read.</source>
        <translation>%1 大于 %2 KiB，不予读取。</translation>
    </message>
</context>
<context>
    <name>ProgressMessage</name>
    <message>
        <source>Configure Progress Window</source>
        <translation>配置进度窗口</translation>
    </message>
    <message>
        <source>Doing RAID Configuration need some time. Please wait...</source>
        <translation>RAID 配置需要一些时间。请稍候...</translation>
    </message>
    <message>
        <source>RAID Configuration fail! Please retry it.</source>
        <translation>RAID 配置失败！请重试。</translation>
    </message>
    <message>
        <source>RAID Configuration is NOT done successfully! The configuration might work properly if you restart the RAID device manually and reboot the system.
Do you want to reboot the system now?</source>
        <translation>RAID 配置未成功完成！手动重新启动 RAID 设备并重新启动系统后，配置可能会正常工作。
是否立即重新启动系统？</translation>
    </message>
    <message>
        <source>The system could not be restarted.
%1</source>
        <translation>无法重新启动系统。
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
        <translation>属性名称</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>当前值</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>阈值</translation>
    </message>
    <message>
        <source>Worst</source>
        <translation>最差值</translation>
    </message>
    <message>
        <source>No SMART info for this disk</source>
        <translation>此磁盘没有 SMART 信息</translation>
    </message>
    <message>
        <source>No SMART info for the controller</source>
        <translation>控制器没有 SMART 信息</translation>
    </message>
    <message>
        <source>No SMART info for this RAID</source>
        <translation>此 RAID 没有 SMART 信息</translation>
    </message>
</context>
<context>
    <name>RaidDiskPage</name>
    <message>
        <source>Model Name</source>
        <translation>型号</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation>固件版本</translation>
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
        <translation>RAID 级别</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Plugged Member(s)</source>
        <translation>已插入成员</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Press this button to identify the disk.</source>
        <translation>按此按钮识别磁盘。</translation>
    </message>
    <message>
        <source>No disks or RAID could be identified!</source>
        <translation>没有可识别的磁盘或 RAID！</translation>
    </message>
    <message>
        <source>No disks or RAID!</source>
        <translation>没有磁盘或 RAID！</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>高级</translation>
    </message>
    <message>
        <source>Please press this item to browse the advanced information.</source>
        <translation>请按此项浏览高级信息。</translation>
    </message>
    <message>
        <source>Controller Information</source>
        <translation>控制器信息</translation>
    </message>
    <message>
        <source>Press this button to identify the controller.</source>
        <translation>按此按钮识别控制器。</translation>
    </message>
    <message>
        <source>RAID Information</source>
        <translation>RAID 信息</translation>
    </message>
    <message>
        <source>Press this button to identify the RAID disk(s).</source>
        <translation>按此按钮识别 RAID 磁盘。</translation>
    </message>
    <message>
        <source>Disk Information</source>
        <translation>磁盘信息</translation>
    </message>
    <message>
        <source>%1, serial %2</source>
        <translation>%1，序列号 %2</translation>
    </message>
    <message>
        <source>no model</source>
        <translation>型号不明</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>mounted</source>
        <translation>已挂载</translation>
    </message>
    <message>
        <source>RAID member</source>
        <translation>RAID 成员</translation>
    </message>
    <message>
        <source>held by another block device</source>
        <translation>被其他块设备占用</translation>
    </message>
    <message>
        <source>swap</source>
        <translation>交换空间</translation>
    </message>
    <message>
        <source>opened exclusively by another program</source>
        <translation>被其他程序独占打开</translation>
    </message>
    <message>
        <source>drive %1 (%2) is left alone: in use by the system: %3, with no room outside its data, so nothing is written to it</source>
        <translation>驱动器 %1 (%2) 正由系统使用 (%3)，且数据以外没有空余空间，因此保持原样，不写入任何内容。</translation>
    </message>
    <message>
        <source>The mailbox journal cannot be used or written, so no mailbox sector is written and no controller is found.</source>
        <translation>无法使用或写入邮箱日志，因此不会写入邮箱扇区，也找不到控制器。</translation>
    </message>
    <message>
        <source>The kept content of sector %1 of drive %2 (%3) waits in the mailbox journal: that disk is not present as it was, or another user&apos;s scan was cut short on it, so nothing is written to it.</source>
        <translation>驱动器 %2 (%3) 的扇区 %1 的保存内容正在邮箱日志中等待：该磁盘未按原样连接，或其他用户的扫描在该磁盘上中断，因此不会向其写入任何内容。</translation>
    </message>
    <message>
        <source>The kept content of sector %1 of %2 (drive %3 and others) is written to no disk: more than one present disk is that disk. Disconnect all but one of them and start the manager again.</source>
        <translation>%2 (驱动器 %3 等) 的扇区 %1 的保存内容不会写入任何磁盘：当前有多个磁盘都被识别为该磁盘。请只保留其中一个，断开其余磁盘，然后重新启动管理程序。</translation>
    </message>
    <message>
        <source>The system refused to have the kept content of sector %1 of drive %2 (%3) written back: the disk is in use by the system now (e.g. as active swap); its journal record is dropped.</source>
        <translation>系统拒绝写回驱动器 %2 (%3) 的扇区 %1 的保存内容：该磁盘现在正由系统使用 (例如作为活动的交换空间)，其日志记录将被丢弃。</translation>
    </message>
</context>
<context>
    <name>RequestBasis</name>
    <message>
        <source>What was read from %1 just before the send shows nothing that tells it from another controller, so nothing was sent: please check the controllers and apply your choice again.</source>
        <translation>发送前从%1读取的内容中没有任何可将其与其他控制器区分开的信息，因此未发送任何内容，请检查控制器后重新应用。</translation>
    </message>
    <message>
        <source>The controllers changed since this page was shown, so nothing was sent: please check your choice and apply it again.</source>
        <translation>自显示此页面以来控制器的状态发生了变化，因此未发送任何内容，请检查所选内容后重新应用。</translation>
    </message>
    <message>
        <source>The controller that was chosen is no longer present, so nothing is sent: please choose a controller.</source>
        <translation>所选的控制器已不存在，因此不发送任何内容，请选择一个控制器。</translation>
    </message>
    <message>
        <source>Controllers %1 and %2 both report serial number %3 and model %4, and nothing else tells them apart: no request is sent to either of them. Disconnect one of them, or give one of them another serial number.</source>
        <translation>控制器 %1 和 %2 都报告序列号 %3 和型号 %4，且没有其他可区分之处，因此不会向其中任何一个发送请求。请断开其中一个，或为其中一个设置其他序列号。</translation>
    </message>
    <message>
        <source>Controllers %1 and %2 both report serial number %3 and model %4, and nothing else tells them apart, so nothing was sent to either of them: disconnect one of them, or give one of them another serial number.</source>
        <translation>控制器 %1 和 %2 都报告序列号 %3 和型号 %4，且没有其他可区分之处，因此未向其中任何一个发送任何内容：请断开其中一个，或为其中一个设置其他序列号。</translation>
    </message>
    <message>
        <source>The controller this request was made for (serial number %1, model %2) is no longer present, so nothing was sent.</source>
        <translation>此请求所针对的控制器（序列号 %1，型号 %2）已不存在，因此未发送任何内容。</translation>
    </message>
    <message>
        <source>Controllers %1 and %2 both report serial number %3 and model %4, and what this request was made of does not tell which of them it was made for, so nothing was sent to either of them: please choose the controller again.</source>
        <translation>控制器 %1 和 %2 都报告序列号 %3 和型号 %4，且无法从此请求的内容判断它是针对哪一个的，因此未向其中任何一个发送任何内容：请重新选择控制器。</translation>
    </message>
    <message>
        <source>No controller chosen</source>
        <translation>未选择控制器</translation>
    </message>
    <message>
        <source>On %1.</source>
        <translation>目标：%1。</translation>
    </message>
    <message>
        <source>controller %1 (serial %2, model %3)</source>
        <translation>控制器 %1（序列号 %2，型号 %3）</translation>
    </message>
    <message>
        <source>the controller of serial %1, model %2, no longer present</source>
        <translation>序列号 %1、型号 %2 的控制器（已不存在）</translation>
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
        <translation>属性名称</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>当前值</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>阈值</translation>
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
        <translation>邮件通知</translation>
    </message>
    <message>
        <source>Unexpected reply from SMTP server:

</source>
        <translation>SMTP 服务器返回了意外的应答:

</translation>
    </message>
    <message>
        <source>The sender, a recipient or the subject contains a line break.</source>
        <translation>发件人、收件人或主题包含换行符。</translation>
    </message>
    <message>
        <source>No SMTP server is set.</source>
        <translation>未设置 SMTP 服务器。</translation>
    </message>
    <message>
        <source>No sender address is set.</source>
        <translation>未设置发件人地址。</translation>
    </message>
    <message>
        <source>No recipient address is set.</source>
        <translation>未设置收件人地址。</translation>
    </message>
    <message>
        <source>The SMTP server sent an over-long line.</source>
        <translation>SMTP 服务器发送了过长的行。</translation>
    </message>
    <message>
        <source>The SMTP server sent an over-long reply.</source>
        <translation>SMTP 服务器发送了过长的应答。</translation>
    </message>
    <message>
        <source>Sent encrypted; the server&apos;s certificate was not verified: %1</source>
        <translation>已加密发送；未验证服务器证书: %1</translation>
    </message>
    <message>
        <source>The encrypted connection to the SMTP server could not be set up: %1</source>
        <translation>无法与 SMTP 服务器建立加密连接: %1</translation>
    </message>
    <message>
        <source>no answer in time</source>
        <translation>未及时应答</translation>
    </message>
    <message>
        <source>The SMTP server %1 could not be reached: %2</source>
        <translation>无法连接 SMTP 服务器 %1: %2</translation>
    </message>
    <message>
        <source>The SMTP server did not answer in time.</source>
        <translation>SMTP 服务器未及时应答。</translation>
    </message>
    <message>
        <source>The SMTP server closed the connection.</source>
        <translation>SMTP 服务器关闭了连接。</translation>
    </message>
    <message>
        <source>The connection to the SMTP server failed: %1</source>
        <translation>与 SMTP 服务器的连接失败: %1</translation>
    </message>
    <message>
        <source>The mail was sent, but the SMTP server refused these recipients, who will not receive it:</source>
        <translation>邮件已发送，但 SMTP 服务器拒绝了以下收件人，他们不会收到该邮件:</translation>
    </message>
    <message>
        <source>The mail was not sent: the SMTP server refused every recipient:</source>
        <translation>邮件未发送: SMTP 服务器拒绝了所有收件人:</translation>
    </message>
    <message>
        <source>Mail through %1 failed: %2</source>
        <translation>通过 %1 发送的邮件失败: %2</translation>
    </message>
    <message>
        <source>Mail through %1 reached only some recipients: %2</source>
        <translation>通过 %1 发送的邮件仅送达部分收件人: %2</translation>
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
        <translation>风扇转速</translation>
    </message>
    <message>
        <source>Voltage</source>
        <translation>电压</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Abnormal</source>
        <translation>异常</translation>
    </message>
    <message>
        <source>No System Information</source>
        <translation>无系统信息</translation>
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
        <translation>风扇转速</translation>
    </message>
    <message>
        <source>Voltage</source>
        <translation>电压</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Abnormal</source>
        <translation>异常</translation>
    </message>
    <message>
        <source>No System Information</source>
        <translation>无系统信息</translation>
    </message>
</context>
<context>
    <name>VXRaidMgrDlg</name>
    <message>
        <source>Minimize window</source>
        <translation>最小化窗口</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>关闭窗口</translation>
    </message>
    <message>
        <source>Turn off the buzzer</source>
        <translation>关闭蜂鸣器</translation>
    </message>
    <message>
        <source>Basic mode</source>
        <translation>基本模式</translation>
    </message>
    <message>
        <source>Advanced mode</source>
        <translation>高级模式</translation>
    </message>
    <message>
        <source>No disk could be opened: %1.</source>
        <translation>无法打开任何磁盘: %1。</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>关于(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Open window</source>
        <translation>打开窗口(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Close window</source>
        <translation>关闭窗口(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>Events will not be logged: the program folder %1 cannot be written (%2) and there is no data folder to use instead.</source>
        <translation>事件将不会被记录: 无法写入程序文件夹 %1 (%2)，也没有可替代使用的数据文件夹。</translation>
    </message>
    <message>
        <source>Events will not be logged: neither the program folder %1 nor the data folder %2 can be written (%3).</source>
        <translation>事件将不会被记录: 程序文件夹 %1 和数据文件夹 %2 都无法写入 (%3)。</translation>
    </message>
    <message>
        <source>Events will not be logged: the event log %1 cannot be written (%2).</source>
        <translation>事件将不会被记录: 无法写入事件日志 %1 (%2)。</translation>
    </message>
    <message>
        <source>Events will not be logged: %1</source>
        <translation>事件将不会被记录: %1</translation>
    </message>
    <message>
        <source>Events will not be logged: the program folder %1 cannot be written, and the data folder %2 cannot be made (%3).</source>
        <translation>事件将不会被记录: 无法写入程序文件夹 %1，也无法创建数据文件夹 %2 (%3)。</translation>
    </message>
    <message>
        <source>Test mail (outcome at %1):</source>
        <translation>测试邮件 (结果时间 %1):</translation>
    </message>
    <message>
        <source>Mail of the event at %1: %2</source>
        <translation>%1 的事件邮件: %2</translation>
    </message>
</context>
</TS>

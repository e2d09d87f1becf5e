<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>Document</name>
    <message>
        <source>自动分页</source>
        <translation>Automatic page cuts</translation>
    </message>
    <message>
        <source>移动分割线</source>
        <translation>Move cut</translation>
    </message>
    <message>
        <source>改变边距</source>
        <translation>Change margins</translation>
    </message>
    <message>
        <source>每张四页</source>
        <translation>Four pages a sheet</translation>
    </message>
    <message>
        <source>每张一页</source>
        <translation>One page a sheet</translation>
    </message>
    <message>
        <source>无法读取文件：%1</source>
        <translation>cannot read the file: %1</translation>
    </message>
    <message>
        <source>这是一个文件夹，不是图片</source>
        <translation>this is a folder, not a picture</translation>
    </message>
    <message>
        <source>图片太大（%1 × %2 像素），超出了可以处理的大小</source>
        <translation>the picture is too large (%1 × %2 pixels) to be handled</translation>
    </message>
    <message>
        <source>PDF文件已损坏或不完整，无法读取</source>
        <translation>the PDF file is damaged or incomplete and cannot be read</translation>
    </message>
    <message>
        <source>这个PDF文件有密码保护</source>
        <translation>the PDF is password-protected</translation>
    </message>
    <message>
        <source>图片太小：宽和高都必须大于10像素</source>
        <translation>the picture is too small: both sides must be more than 10 pixels</translation>
    </message>
    <message>
        <source>不支持的图片格式或文件已损坏</source>
        <translation>Unsupported image format or corrupted file</translation>
    </message>
    <message>
        <source>图片不完整：数据在第 %1 行就结束了（共 %2 行），以下部分无法读取</source>
        <translation>The picture is incomplete: its data ends at row %1 of %2, and what lies below cannot be read</translation>
    </message>
    <message>
        <source>文件太大（%1 MB），超出了可以处理的大小</source>
        <translation>the file is too large (%1 MB) to be handled</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>%1图片需要安装软件包 %2</source>
        <translation>%1 pictures need the package %2</translation>
    </message>
    <message>
        <source>页码</source>
        <translation>Sheet numbers</translation>
    </message>
    <message>
        <source>图片太大（%1 × %2 像素），窗口无法打开；这么大的PNG图片可以用 pagimo-export 直接保存为PDF</source>
        <translation>the picture is too large (%1 × %2 pixels) to open in the window; a PNG this large can still be saved as a PDF with pagimo-export</translation>
    </message>
    <message>
        <source>图片太大（%1 × %2 像素），超出了可以处理的大小；只有单张PNG图片可以用 pagimo-export 超过这个大小</source>
        <translation>the picture is too large (%1 × %2 pixels) to be handled; only a single PNG picture can go past this size, with pagimo-export</translation>
    </message>
    <message>
        <source>改变纸张</source>
        <translation>Change paper</translation>
    </message>
    <message>
        <source>文件是空的（0 字节），不是图片</source>
        <translation>the file is empty (0 bytes), not a picture</translation>
    </message>
</context>
<context>
    <name>FvUpdateConfirmDialog</name>
    <message>
        <source>下载程序</source>
        <translation>Download program</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;最新版本的程序的下载地址在:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;The latest version of the program is available for download at :&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;先下载这个最新版本, 关闭 &amp;quot;%1&amp;quot;, 安装下载的最新版 , 然后重新打开 &amp;quot;%1&amp;quot;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Download this latest version, close &amp;quot;%1&amp;quot;, install the downloaded latest version , then restart &amp;quot;%1&amp;quot;. &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;点击 &amp;quot;OK&amp;quot;, 打开浏览器下载最新版本的程序&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Click &amp;quot;OK&amp;quot;, open your browser and download the latest version of the program&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;.</translation>
    </message>
</context>
<context>
    <name>FvUpdateWindow</name>
    <message>
        <source>软件更新</source>
        <translation>Software updates</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;软件的新版本 %1 已发布!&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;A new version of the software %1 has been released! &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;%1的最新版本%2现在可以更新了！您电脑上目前的版本是%3，您愿意下载最新的版本进行更新吗？&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;The latest version of %1%2 is now available for updating! The current version on your computer is %3, would you like to download the latest version to update it? &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>最新版本说明:</source>
        <translation>Version Description:</translation>
    </message>
    <message>
        <source>跳过这个版本</source>
        <translation>Skip this version</translation>
    </message>
    <message>
        <source>下次启动提醒我</source>
        <translation>Remind next time</translation>
    </message>
    <message>
        <source>马上下载更新</source>
        <translation>Download now</translation>
    </message>
    <message>
        <source>已不再跳过</source>
        <translation>No longer skipped</translation>
    </message>
    <message>
        <source>&lt;p&gt;这个版本您之前选择了跳过。&lt;/p&gt;</source>
        <translation>&lt;p&gt;You chose to skip this version before.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>不再跳过</source>
        <translation>Stop skipping</translation>
    </message>
</context>
<context>
    <name>FvUpdater</name>
    <message>
        <source>Feed download failed: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the feed is larger than %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>more than %1 redirects in a row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a secure address redirected to an insecure one (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No updates were found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Feed parsing failed: %1 %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Feed error: &quot;release notes&quot; link is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Feed error: invalid &quot;release notes&quot; link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Feed error: invalid &quot;enclosure&quot; with the download link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download address &quot;%1&quot; is not a web address and was not opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to open this link in a browser. Please do it manually.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HelpDialog</name>
    <message>
        <source>使用指南</source>
        <translation>Guide</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Pagimo %1：把长图片切分成A4比例的页面，打印或保存为一个PDF文件。

使用指南：
1.打开长图片文件，拖动到主窗口，或粘贴剪贴板上的图片；多张截图会拼接成一张长图。
2.软件会自动按照纸张的比例切分长图片，切分线避开文字行。
3.通过鼠标对两页之间的切分线进行微调（按住Shift或Alt精确放置）。
4.调整页边距至满意大小，或切换为每张四页。
5.打印或输出为PDF文件。

常用按键：
Ctrl+O 打开&#x3000;Ctrl+V 粘贴&#x3000;Ctrl+S 保存为PDF&#x3000;Ctrl+P 打印
Ctrl+Z 撤销&#x3000;Ctrl+Shift+Z / Ctrl+Y 重做
Ctrl+滚轮、Ctrl+= / Ctrl+- 缩放&#x3000;Ctrl+0 适合宽度&#x3000;Home / End 首页 / 末页
Esc 取消正在进行的读取、保存或打印&#x3000;Ctrl+Q 退出

交流反馈：
网站：%2
邮箱：%3</source>
        <translation>Pagimo %1: cuts long pictures into pages of the paper&apos;s proportion to print or save as one PDF file.

Guide:
1. Open a long picture, drop it on the main window, or paste a picture from the clipboard; several screenshots are joined into one long picture.
2. Pagimo cuts the picture in the paper&apos;s proportion, each cut clear of text lines.
3. Drag a cut line between two pages to adjust it (hold Shift or Alt to place it exactly).
4. Set the margins you like, or switch to four pages a sheet.
5. Print, or save as a PDF file.

Main keys:
Ctrl+O open   Ctrl+V paste   Ctrl+S save as PDF   Ctrl+P print
Ctrl+Z undo   Ctrl+Shift+Z / Ctrl+Y redo
Ctrl+wheel, Ctrl+= / Ctrl+- zoom   Ctrl+0 fit the width   Home / End first / last page
Esc cancel a running read, save or print   Ctrl+Q quit

Feedback:
Website: %2
E-mail: %3</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>所选页码范围内没有页面（共%1页）</source>
        <translation>The chosen page range holds no sheet (there are %1)</translation>
    </message>
    <message>
        <source>所有文件</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>%1 等%2张</source>
        <translation>%1 and others (%2 pictures)</translation>
    </message>
    <message numerus="yes">
        <source>%n页 · %1 · 边距%2%</source>
        <translation>
            <numerusform>%n sheet · %1 · margins %2%</numerusform>
            <numerusform>%n sheets · %1 · margins %2%</numerusform>
        </translation>
    </message>
    <message>
        <source>每张四页</source>
        <translation>four pages a sheet</translation>
    </message>
    <message>
        <source>每张一页</source>
        <translation>one page a sheet</translation>
    </message>
    <message>
        <source>已拼接 %1 张图片：%2</source>
        <translation>Joined %1 pictures: %2</translation>
    </message>
    <message>
        <source>Pagimo</source>
        <translation>Pagimo</translation>
    </message>
    <message>
        <source>就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>无法写入PDF文件：</source>
        <translation>Could not write the PDF file: </translation>
    </message>
    <message>
        <source>正在保存或打印，请等它结束或取消后再打开</source>
        <translation>Saving or printing: open again once it ends, or cancel it</translation>
    </message>
    <message>
        <source>正在读取：%1%</source>
        <translation>Reading: %1%</translation>
    </message>
    <message>
        <source>正在读取</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>已取消读取</source>
        <translation>Reading cancelled</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>停止正在进行的读取、保存或打印 (Esc)</source>
        <translation>Stop the running read, save or print (Esc)</translation>
    </message>
    <message>
        <source>粘贴的图片</source>
        <translation>Pasted picture</translation>
    </message>
    <message>
        <source>剪贴板上没有可以打开的图片或文件</source>
        <translation>The clipboard holds no picture or file to open</translation>
    </message>
    <message>
        <source>正在打印</source>
        <translation>Printing</translation>
    </message>
    <message>
        <source>已取消打印</source>
        <translation>Printing cancelled</translation>
    </message>
    <message>
        <source>正在写入PDF</source>
        <translation>Writing the PDF</translation>
    </message>
    <message>
        <source>已取消保存，文件未改动</source>
        <translation>Saving cancelled; the file is unchanged</translation>
    </message>
    <message>
        <source>正在停止保存…</source>
        <translation>Stopping the save…</translation>
    </message>
    <message>
        <source>正在停止打印…</source>
        <translation>Stopping the print…</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1：第 %2 / %3 页</source>
        <translation>%1: page %2 of %3</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>已保存：%1（%2 页）</source>
        <translation>Saved: %1 (%2 pages)</translation>
    </message>
    <message>
        <source>缩放 %1%</source>
        <translation>Zoom %1%</translation>
    </message>
    <message>
        <source>有尚未保存为PDF的修改。打开新的图片前要保存吗？</source>
        <translation>There are changes not saved as a PDF yet. Save them before opening another picture?</translation>
    </message>
    <message>
        <source>打印完成后关闭窗口</source>
        <translation>closing after printing</translation>
    </message>
    <message>
        <source>保存完成后关闭窗口</source>
        <translation>closing after the save</translation>
    </message>
    <message>
        <source>正在完成打印，完成后关闭窗口。再次关闭则取消打印。</source>
        <translation>Printing is being finished; the window closes when it is done. Close again to cancel printing.</translation>
    </message>
    <message>
        <source>正在完成保存，完成后关闭窗口。再次关闭则取消保存。</source>
        <translation>The save is being finished; the window closes when it is done. Close again to cancel the save.</translation>
    </message>
    <message>
        <source>有尚未保存为PDF的修改。退出前要保存吗？</source>
        <translation>There are changes not saved as a PDF yet. Save them before quitting?</translation>
    </message>
    <message>
        <source>分页图片已输出至文件：%1</source>
        <translation>Saved the pages to the PDF file: %1</translation>
    </message>
    <message>
        <source>页码</source>
        <translation>Sheet numbers</translation>
    </message>
    <message>
        <source>所有图片</source>
        <translation>All pictures</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>PDF文件</source>
        <translation>PDF files</translation>
    </message>
    <message>
        <source>%1 已存在。要替换它吗？</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>文档状态</source>
        <translation>Document status</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>调整两侧的宽度</source>
        <translation>Resize the two sides</translation>
    </message>
    <message>
        <source>更多工具</source>
        <translation>More tools</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>打开一张长图片（Ctrl+O），把它拖到这里，或粘贴（Ctrl+V）</source>
        <translation>Open a long picture (Ctrl+O), drop one here, or paste one (Ctrl+V)</translation>
    </message>
    <message>
        <source>调整窗口大小</source>
        <translation>Resize the window</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>不保存(&amp;D)</source>
        <translation>&amp;Discard</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>无法保存“启动时检查更新”的设置。</source>
        <translation>The setting “Check at start” could not be saved.</translation>
    </message>
    <message>
        <source>可搜索文字</source>
        <translation>Searchable text</translation>
    </message>
    <message>
        <source>不识别文字，继续保存PDF吗？</source>
        <translation>Save the PDF without reading its text?</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Reading text</translation>
    </message>
    <message>
        <source>无法保存“可搜索文字”的设置。</source>
        <translation>The setting “Searchable text” could not be saved.</translation>
    </message>
    <message>
        <source>每段一张图片（切分所得，原图像素）</source>
        <translation>One picture a band (as cut, the picture&apos;s own pixels)</translation>
    </message>
    <message>
        <source>每张纸一张图片（与PDF相同，300 dpi）</source>
        <translation>One picture a sheet (as in the PDF, 300 dpi)</translation>
    </message>
    <message>
        <source>保存为图片</source>
        <translation>Save as Pictures</translation>
    </message>
    <message>
        <source>图片内容：</source>
        <translation>Each picture holds:</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png)</source>
        <translation>PNG pictures (*.png)</translation>
    </message>
    <message>
        <source>JPEG 图片 (*.jpg *.jpeg)</source>
        <translation>JPEG pictures (*.jpg *.jpeg)</translation>
    </message>
    <message>
        <source>保存为图片：名称后加页码，如 %1-01</source>
        <translation>Save as Pictures: the name is followed by the page number, as in %1-01</translation>
    </message>
    <message>
        <source>正在写入图片</source>
        <translation>Writing pictures</translation>
    </message>
    <message>
        <source>无法写入图片：</source>
        <translation>Cannot write the pictures: </translation>
    </message>
</context>
<context>
    <name>PageItem</name>
    <message>
        <source>拖动以移动分割线（按住 Shift 或 Alt 精确放置）；Tab 选中后用上下键移动</source>
        <translation>Drag to move the cut (hold Shift or Alt to place it exactly); select it with Tab and move it with Up and Down</translation>
    </message>
</context>
<context>
    <name>FileReasons</name>
    <message>
        <source>文件不存在</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>这是一个文件夹，不是文件</source>
        <translation>it is a folder, not a file</translation>
    </message>
    <message>
        <source>没有读取这个文件的权限</source>
        <translation>no permission to read this file</translation>
    </message>
</context>
<context>
    <name>Printing</name>
    <message>
        <source>无法连接打印机</source>
        <translation>Could not start printing</translation>
    </message>
    <message>
        <source>写出的PDF文件不完整</source>
        <translation>the written PDF is incomplete</translation>
    </message>
    <message>
        <source>这个文件不是PDF，不会被覆盖：%1</source>
        <translation>This file is not a PDF and is not overwritten: %1</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>cancelled</translation>
    </message>
</context>
<context>
    <name>ReplacementFile</name>
    <message>
        <source>符号链接太多层</source>
        <translation>too many levels of symbolic links</translation>
    </message>
    <message>
        <source>这是一个文件夹，不是文件</source>
        <translation>it is a folder, not a file</translation>
    </message>
    <message>
        <source>这不是普通文件（设备、管道或套接字），不能写入</source>
        <translation>it is not a regular file (a device, pipe or socket) and cannot be written</translation>
    </message>
    <message>
        <source>文件夹不存在：%1</source>
        <translation>the folder does not exist: %1</translation>
    </message>
    <message>
        <source>没有写入这里的权限</source>
        <translation>no permission to write here</translation>
    </message>
    <message>
        <source>磁盘是只读的</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>文件夹不存在</source>
        <translation>the folder does not exist</translation>
    </message>
    <message>
        <source>这是一个文件夹</source>
        <translation>that is a folder</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>no space left on the device</translation>
    </message>
    <message>
        <source>超出了磁盘配额</source>
        <translation>the disk quota is exceeded</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>cannot create the temporary file</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
</context>
<context>
    <name>Stitcher</name>
    <message>
        <source>图片宽度不同，不能拼接：第%1张宽%2像素，第1张宽%3像素</source>
        <translation>the pictures differ in width and cannot be joined: picture %1 is %2 pixels wide, picture 1 is %3</translation>
    </message>
</context>
<context>
    <name>TextLayer</name>
    <message>
        <source>识别文字需要安装软件包 %1</source>
        <translation>Reading text needs the package %1</translation>
    </message>
    <message>
        <source>识别文字需要的语言数据没有安装：%1（请安装软件包 %2）</source>
        <translation>The language data for reading text is not installed: %1 (install the package %2)</translation>
    </message>
    <message>
        <source>无法载入识别文字的语言数据：%1</source>
        <translation>Cannot load the language data for reading text: %1</translation>
    </message>
</context>
<context>
    <name>ViewAccessibility</name>
    <message>
        <source>分割线 %1</source>
        <translation>Cut %1</translation>
    </message>
    <message>
        <source>第 %1 行</source>
        <translation>row %1</translation>
    </message>
    <message>
        <source>用上下键移动，Page Up / Page Down 移动一大步</source>
        <translation>Move it with Up and Down, a larger step with Page Up and Page Down</translation>
    </message>
    <message>
        <source>第 %1 页</source>
        <translation>Page %1</translation>
    </message>
    <message>
        <source>第 %1–%2 行</source>
        <translation>rows %1–%2</translation>
    </message>
    <message>
        <source>分页视图</source>
        <translation>Bands</translation>
    </message>
    <message>
        <source>输出页面</source>
        <translation>Sheets</translation>
    </message>
</context>
<context>
    <name>WindowActions</name>
    <message>
        <source>指南(&amp;G)</source>
        <translation>&amp;Guide</translation>
    </message>
    <message>
        <source>打开软件使用指南</source>
        <translation>Open About window</translation>
    </message>
    <message>
        <source>Ctrl+H</source>
        <translation>Ctrl+H</translation>
    </message>
    <message>
        <source>减少边距(&amp;D)</source>
        <translation>&amp;Decrease margins</translation>
    </message>
    <message>
        <source>放大图片减少打印边距</source>
        <translation>Enlarge image to decrease print margins</translation>
    </message>
    <message>
        <source>增加边距(&amp;I)</source>
        <translation>&amp;Increase margins</translation>
    </message>
    <message>
        <source>缩小图片增加打印边距</source>
        <translation>Reduce image size to increase print margins</translation>
    </message>
    <message>
        <source>放大(&amp;Z)</source>
        <translation>&amp;Zoom in</translation>
    </message>
    <message>
        <source>放大画布显示更多细节</source>
        <translation>Zoom in the canvas to show more details</translation>
    </message>
    <message>
        <source>缩小(&amp;O)</source>
        <translation>Zoom &amp;out</translation>
    </message>
    <message>
        <source>缩小画布显示更多图片</source>
        <translation>Zoom out the canvas to show more images</translation>
    </message>
    <message>
        <source>拉近(&amp;M)</source>
        <translation>&amp;Magnify</translation>
    </message>
    <message>
        <source>Ctrl+=</source>
        <translation>Ctrl+=</translation>
    </message>
    <message>
        <source>拉远(&amp;E)</source>
        <translation>R&amp;educe</translation>
    </message>
    <message>
        <source>拉近查看细节，最多每个图片像素占4个屏幕像素</source>
        <translation>Look closer at the details, up to 4 screen pixels a picture pixel</translation>
    </message>
    <message>
        <source>拉远，一次看到更多页面</source>
        <translation>Step back to see more of the pages at once</translation>
    </message>
    <message>
        <source>适合宽度(&amp;W)</source>
        <translation>Fit the &amp;width</translation>
    </message>
    <message>
        <source>Ctrl+0</source>
        <translation>Ctrl+0</translation>
    </message>
    <message>
        <source>打开文件(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>打开需要操作的图片</source>
        <translation>Open an image file</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>保存文件(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>把多页图片存入到一个PDF文件</source>
        <translation>Save paginated images to a PDF file</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>打印(&amp;P)</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>输出结果到打印机</source>
        <translation>Print paginated images</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>关闭窗口退出应用程序</source>
        <translation>Exit the application</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>每张四页(&amp;L)</source>
        <translation>&amp;Four pages a sheet</translation>
    </message>
    <message>
        <source>每张纸印四页，或每张一页</source>
        <translation>Print four pages on each sheet, or one</translation>
    </message>
    <message>
        <source>撤销(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>重做(&amp;R)</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>粘贴(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>打开剪贴板上的图片或复制的文件</source>
        <translation>Open the picture or the copied files on the clipboard</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>停止正在进行的读取、保存或打印</source>
        <translation>Stop the running read, save or print</translation>
    </message>
    <message>
        <source>检查更新(&amp;C)</source>
        <translation>&amp;Check for updates</translation>
    </message>
    <message>
        <source>检查是否有新版本</source>
        <translation>Check whether a newer version exists</translation>
    </message>
    <message>
        <source>按空白行分页(&amp;B)</source>
        <translation>&amp;Break pages at blank rows</translation>
    </message>
    <message>
        <source>每页尽量排满，在页尾附近最空白的行处分页，保持打印尺寸；手动移动的分割线会重置</source>
        <translation>Each page takes as much as fits and ends at the blankest row near its foot, keeping the print size; cuts moved by hand are reset</translation>
    </message>
    <message>
        <source>在空白行处分页，保持打印尺寸</source>
        <translation>Break pages at blank rows, keeping the print size</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>最近打开(&amp;R)</source>
        <translation>&amp;Recent files</translation>
    </message>
    <message>
        <source>纸张(&amp;A)</source>
        <translation>P&amp;aper</translation>
    </message>
    <message>
        <source>&amp;Letter</source>
        <translation>&amp;Letter</translation>
    </message>
    <message>
        <source>编辑(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>main</source>
        <translation>main</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Ctrl+]</source>
        <translation>Ctrl+]</translation>
    </message>
    <message>
        <source>Ctrl+[</source>
        <translation>Ctrl+[</translation>
    </message>
    <message>
        <source>Ctrl+Alt+=</source>
        <translation>Ctrl+Alt+=</translation>
    </message>
    <message>
        <source>Ctrl+Alt+-</source>
        <translation>Ctrl+Alt+-</translation>
    </message>
    <message>
        <source>Ctrl+Shift+B</source>
        <translation>Ctrl+Shift+B</translation>
    </message>
    <message>
        <source>页码(&amp;N)</source>
        <translation>Sheet &amp;numbers</translation>
    </message>
    <message>
        <source>在每张纸上印出页码</source>
        <translation>Print a number on every sheet</translation>
    </message>
    <message>
        <source>Ctrl+Shift+N</source>
        <translation>Ctrl+Shift+N</translation>
    </message>
    <message>
        <source>启动时检查更新(&amp;S)</source>
        <translation>Check at &amp;Start</translation>
    </message>
    <message>
        <source>每次启动时询问是否有新版本</source>
        <translation>Ask for a new version each time Pagimo starts</translation>
    </message>
    <message>
        <source>可搜索文字（需要安装 %1）(&amp;T)</source>
        <translation>Searchable &amp;Text (needs %1)</translation>
    </message>
    <message>
        <source>可搜索文字（OCR）(&amp;T)</source>
        <translation>Searchable &amp;text (OCR)</translation>
    </message>
    <message>
        <source>保存PDF时识别图片中的文字，使PDF可以搜索、复制和朗读</source>
        <translation>Read the text of the pictures when saving a PDF, so that it can be searched, copied and read aloud</translation>
    </message>
    <message>
        <source>保存为图片(&amp;I)…</source>
        <translation>Save as P&amp;ictures…</translation>
    </message>
    <message>
        <source>把每页存为一张图片，按页码编号</source>
        <translation>Save each page as a picture, numbered in page order</translation>
    </message>
    <message>
        <source>Ctrl+Shift+S</source>
        <translation>Ctrl+Shift+S</translation>
    </message>
</context>
<context>
    <name>PictureFiles</name>
    <message>
        <source>这是一个文件夹，不是文件</source>
        <translation>it is a folder, not a file</translation>
    </message>
    <message>
        <source>文件夹不存在：%1</source>
        <translation>the folder does not exist: %1</translation>
    </message>
    <message>
        <source>输入文件 %1 会被覆盖</source>
        <translation>the input %1 would be overwritten; it is left as it is</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>cannot create a temporary file</translation>
    </message>
    <message>
        <source>没有可写的图片</source>
        <translation>there are no pictures to write</translation>
    </message>
</context>
<context>
    <name>BandStream</name>
    <message>
        <source>无法编码图片</source>
        <translation>cannot encode a picture</translation>
    </message>
</context>
</TS>

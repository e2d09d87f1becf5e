<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<!-- The texts whose source is English: the update checker's messages and the open dialog. The
     Chinese interface needs them in Chinese; every other text's source is Chinese already. -->
<context>
    <name>FvUpdater</name>
    <message>
        <source>Feed download failed: %1.</source>
        <translation>更新信息下载失败：%1。</translation>
    </message>
    <message>
        <source>the feed is larger than %1 bytes</source>
        <translation>更新信息超过 %1 字节</translation>
    </message>
    <message>
        <source>more than %1 redirects in a row</source>
        <translation>连续重定向超过 %1 次</translation>
    </message>
    <message>
        <source>a secure address redirected to an insecure one (%1)</source>
        <translation>安全地址被重定向到不安全的地址（%1）</translation>
    </message>
    <message>
        <source>No updates were found.</source>
        <translation>没有发现更新。</translation>
    </message>
    <message>
        <source>Feed parsing failed: %1 %2.</source>
        <translation>更新信息解析失败：%1 %2。</translation>
    </message>
    <message>
        <source>Feed error: &quot;release notes&quot; link is empty</source>
        <translation>更新信息有误：“版本说明”链接为空</translation>
    </message>
    <message>
        <source>Feed error: invalid &quot;release notes&quot; link</source>
        <translation>更新信息有误：“版本说明”链接无效</translation>
    </message>
    <message>
        <source>Feed error: invalid &quot;enclosure&quot; with the download link</source>
        <translation>更新信息有误：下载链接的“enclosure”无效</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>The download address &quot;%1&quot; is not a web address and was not opened.</source>
        <translation>下载地址“%1”不是网址，没有打开。</translation>
    </message>
    <message>
        <source>Unable to open this link in a browser. Please do it manually.</source>
        <translation>无法在浏览器中打开这个链接，请手动打开。</translation>
    </message>
</context>
<context>
    <name>WindowActions</name>
    <message>
        <source>main</source>
        <translation>主工具栏</translation>
    </message>
</context>
</TS>

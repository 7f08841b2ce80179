// Extension → MIME type and category.

export type FileCategory =
	| 'image'
	| 'image - vector'
	| 'image - raw'
	| 'video'
	| 'audio - lossless'
	| 'audio - lossy'
	| 'audio - midi'
	| 'plain text'
	| 'document'
	| 'ebook'
	| 'spreadsheet'
	| 'presentation'
	| 'code'
	| 'code - data'
	| 'code - config'
	| 'code - markup'
	| 'model'
	| 'cad'
	| 'archive'
	| 'archive - disk'
	| 'archive - package'
	| 'executable'
	| 'database'
	| 'font'
	| 'folder'
	| 'unknown';

export interface FileTypeInfo {
	mime: string;
	category: FileCategory;
}

const UNKNOWN: FileTypeInfo = { mime: 'application/octet-stream', category: 'unknown' };

const ROWS: [FileCategory, string][] = [
	['image', 'png jpg jpeg jpe jfif gif webp bmp dib tiff tif ico cur heic heif avif jxl apng ppm pgm pbm pnm tga icns pcx exr hdr rgbe dds psd psb xcf kra ora clip sai sai2 procreate'],
	['image - vector', 'svg svgz ai eps ps emf wmf cgm sketch fig xd afdesign'],
	['image - raw', 'raw dng cr2 cr3 crw nef nrw arw srf sr2 orf rw2 raf pef ptx rwl srw x3f dcr kdc 3fr fff iiq mef mrw erf mos bay'],
	['video', 'mp4 m4v webm ogv mov qt avi mkv mk3d mpeg mpg mpe m1v m2v mpv 3gp 3g2 wmv asf flv f4v vob m2ts m2t divx xvid rm rmvb dv ogm mxf m2p nsv roq bik smk yuv y4m'],
	['audio - lossless', 'wav wave flac alac aiff aif aifc ape wv tta tak shn dsd dsf dff pcm au snd caf w64 rf64'],
	['audio - lossy', 'mp3 mp2 mp1 aac m4a m4b m4r ogg oga opus wma mka ac3 eac3 ec3 dts dtshd ra ram gsm amr awb spx mpc voc vox qcp'],
	['audio - midi', 'mid midi kar rmi xmf mxmf mod s3m xm it umx sf2 sfz'],
	['plain text', 'txt text log'],
	['document', 'md mdc markdown mdown mkd mdx rst rtf rtx pdf doc docx docm dot dotx odt ott pages wpd wps xps oxps djvu djv tex latex ltx org nfo man'],
	['ebook', 'epub mobi azw azw3 kfx prc fb2 cbz cbr cb7 cbt cba ibooks lit lrf tcr'],
	['spreadsheet', 'xls xlsx xlsm xlsb xlt xltx xlam ods ots numbers csv tsv gnumeric'],
	['presentation', 'ppt pptx pptm pot potx pps ppsx odp otp key sxi'],
	['code', 'ts tsx mts cts js jsx mjs cjs vue astro svelte c h cpp cxx cc c++ hpp hxx hh h++ rs go zig nim d v odin carbon java kt kts scala sc groovy gvy clj cljs cljc edn cs fs fsx fsi vb py pyw pyx pxd pxi rb rbw rake gemspec php phtml php3 php4 php5 php7 phps pl pm pod t lua nlogo nlogo3d nls nlogox nlogox3d tcl tk r rmd jl swift m mm hs lhs ml mli re rei res resi ex exs eex heex leex erl hrl elm purs lisp lsp cl scm ss rkt fnl dart coffee litcoffee hx hxml cr pas pp ada adb ads f f77 f90 f95 f03 for cob cbl cpy prolog pro asm s nasm sol vy move glsl vert frag geom tesc tese comp hlsl fx cg cu cuh metal wgsl vhdl sv svh sql mysql pgsql plsql cql graphql gql wasm wat wast sh bash zsh fish ksh csh tcsh ash dash nu bat cmd ps1 psm1 psd1 awk sed vbs vbe wsf applescript scpt osascript'],
	['code - data', 'json jsonc json5 jsonl ndjson geojson topojson xml xsl xslt xsd dtd yaml yml toml proto avsc thrift capnp fbs ion cbor msgpack bson plist rdf owl n3 ttl jsonld'],
	['code - config', 'ini cfg conf config properties env envrc editorconfig gitconfig gitignore gitattributes gitmodules npmrc yarnrc babelrc eslintrc prettierrc stylelintrc browserslistrc nvmrc ruby-version python-version tool-versions htaccess htpasswd tf tfvars hcl nomad vagrant ansible nix dhall pkl jsonnet libsonnet star bazel bzl make mk cmake gradle sbt cabal podspec gemfile dockerfile containerfile dockerignore lock'],
	['code - markup', 'html htm xhtml css scss sass less styl postcss pcss ejs erb haml slim pug jade hbs handlebars mustache njk nunjucks twig jinja jinja2 j2 liquid blade.php marko eta tmpl tpl asciidoc adoc asc textile creole wiki mediawiki'],
	['model', 'gltf glb obj mtl stl fbx dae ply 3ds 3mf blend blend1 max ma mb c4d lwo lws lxo zpr ztl skp usd usda usdc usdz x3d x3dv x3db wrl vrml abc vdb off msh'],
	['cad', 'dwg dxf dwf dwfx step stp iges igs sat sab brep fcstd scad ipt iam idw prt sldprt sldasm slddrw catpart catproduct catdrawing x_t x_b jt pln rvt rfa ifc dgn f3d shapr'],
	['archive', 'zip tar gz gzip tgz bz2 tbz2 xz txz lz lzma lzo zst zstd 7z rar cab arj lzh lha ace zoo arc cpio ar a shar sit sitx br sz snappy pax warc'],
	['archive - disk', 'iso img dmg sparseimage sparsebundle vhd vhdx vmdk vdi qcow qcow2 qed bin cue nrg mds mdf toast udf'],
	['archive - package', 'deb rpm apk xapk aab ipa msi msix appx appxbundle pkg mpkg snap flatpak flatpakref appimage jar war ear aar nupkg gem egg whl crx xpi vsix crate'],
	['font', 'ttf otf woff woff2 eot ttc otc dfont pfa pfb pfm afm fon fnt bdf pcf sfd ufo glyphs glyphx vfb vfc fog'],
	['executable', 'exe dll sys drv scr ocx cpl com so dylib bundle framework o ko out elf axf'],
	['database', 'db sqlite sqlite3 db3 s3db sl3 mdb accdb accde accdt accdr ldb dbf fdb gdb bak frm myd myi ibd nsf kdbx kdb 1pux realm fly'],
	['folder', 'app xcodeproj xcworkspace playground lproj']
];

const RAW_MAKERS: Record<string, string> = {
	cr2: 'canon', cr3: 'canon', crw: 'canon', nef: 'nikon', nrw: 'nikon', arw: 'sony', srf: 'sony', sr2: 'sony',
	orf: 'olympus', rw2: 'panasonic', raf: 'fuji', pef: 'pentax', ptx: 'pentax', rwl: 'leica', srw: 'samsung',
	x3f: 'sigma', dcr: 'kodak', kdc: 'kodak', '3fr': 'hasselblad', fff: 'hasselblad', iiq: 'phaseone', mef: 'mamiya',
	mrw: 'minolta', erf: 'epson', mos: 'leaf', bay: 'casio'
};

const MIME: Record<string, string> = {
	png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', jpe: 'image/jpeg', jfif: 'image/jpeg', gif: 'image/gif',
	webp: 'image/webp', bmp: 'image/bmp', dib: 'image/bmp', tiff: 'image/tiff', tif: 'image/tiff', ico: 'image/x-icon',
	cur: 'image/x-icon', heic: 'image/heic', heif: 'image/heif', avif: 'image/avif', jxl: 'image/jxl', apng: 'image/apng',
	ppm: 'image/x-portable-pixmap', pgm: 'image/x-portable-graymap', pbm: 'image/x-portable-bitmap',
	pnm: 'image/x-portable-anymap', tga: 'image/x-tga', icns: 'image/icns', exr: 'image/x-exr', hdr: 'image/vnd.radiance',
	dds: 'image/vnd.ms-dds', psd: 'image/vnd.adobe.photoshop', psb: 'image/vnd.adobe.photoshop',
	svg: 'image/svg+xml', svgz: 'image/svg+xml', ai: 'application/postscript', eps: 'application/postscript',
	ps: 'application/postscript', emf: 'image/emf', wmf: 'image/wmf', cgm: 'image/cgm',
	raw: 'image/x-raw', dng: 'image/x-adobe-dng',
	mp4: 'video/mp4', m4v: 'video/x-m4v', webm: 'video/webm', ogv: 'video/ogg', mov: 'video/quicktime',
	qt: 'video/quicktime', avi: 'video/x-msvideo', mkv: 'video/x-matroska', mk3d: 'video/x-matroska',
	mpeg: 'video/mpeg', mpg: 'video/mpeg', mpe: 'video/mpeg', m1v: 'video/mpeg', m2v: 'video/mpeg', mpv: 'video/mpeg',
	m2p: 'video/mpeg', '3gp': 'video/3gpp', '3g2': 'video/3gpp2', wmv: 'video/x-ms-wmv', asf: 'video/x-ms-asf',
	flv: 'video/x-flv', f4v: 'video/x-f4v', m2ts: 'video/mp2t', m2t: 'video/mp2t', dv: 'video/x-dv',
	wav: 'audio/wav', wave: 'audio/wav', flac: 'audio/flac', aiff: 'audio/aiff', aif: 'audio/aiff', aifc: 'audio/aiff',
	au: 'audio/basic', snd: 'audio/basic', caf: 'audio/x-caf',
	mp3: 'audio/mpeg', mp2: 'audio/mpeg', mp1: 'audio/mpeg', aac: 'audio/aac', m4a: 'audio/mp4', m4b: 'audio/mp4',
	m4r: 'audio/mp4', ogg: 'audio/ogg', oga: 'audio/ogg', opus: 'audio/opus', wma: 'audio/x-ms-wma',
	mka: 'audio/x-matroska', ac3: 'audio/ac3', eac3: 'audio/eac3', ec3: 'audio/eac3', amr: 'audio/amr',
	mid: 'audio/midi', midi: 'audio/midi', kar: 'audio/midi', rmi: 'audio/midi',
	txt: 'text/plain', text: 'text/plain', log: 'text/plain',
	md: 'text/markdown', mdc: 'text/markdown', markdown: 'text/markdown', mdown: 'text/markdown', mkd: 'text/markdown',
	mdx: 'text/mdx', rst: 'text/x-rst', rtf: 'application/rtf', rtx: 'text/richtext', pdf: 'application/pdf',
	doc: 'application/msword', dot: 'application/msword',
	docx: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
	dotx: 'application/vnd.openxmlformats-officedocument.wordprocessingml.template',
	docm: 'application/vnd.ms-word.document.macroEnabled.12', odt: 'application/vnd.oasis.opendocument.text',
	ott: 'application/vnd.oasis.opendocument.text-template', xps: 'application/vnd.ms-xpsdocument',
	oxps: 'application/oxps', djvu: 'image/vnd.djvu', djv: 'image/vnd.djvu', tex: 'application/x-tex',
	latex: 'application/x-latex', ltx: 'application/x-latex',
	epub: 'application/epub+zip', mobi: 'application/x-mobipocket-ebook', azw: 'application/vnd.amazon.ebook',
	azw3: 'application/vnd.amazon.ebook', fb2: 'application/x-fictionbook+xml', cbz: 'application/vnd.comicbook+zip',
	cbr: 'application/vnd.comicbook-rar',
	xls: 'application/vnd.ms-excel', xlt: 'application/vnd.ms-excel',
	xlsx: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
	xltx: 'application/vnd.openxmlformats-officedocument.spreadsheetml.template',
	xlsm: 'application/vnd.ms-excel.sheet.macroEnabled.12', xlsb: 'application/vnd.ms-excel.sheet.binary.macroEnabled.12',
	xlam: 'application/vnd.ms-excel.addin.macroEnabled.12', ods: 'application/vnd.oasis.opendocument.spreadsheet',
	ots: 'application/vnd.oasis.opendocument.spreadsheet-template', numbers: 'application/vnd.apple.numbers',
	csv: 'text/csv', tsv: 'text/tab-separated-values', gnumeric: 'application/x-gnumeric',
	ppt: 'application/vnd.ms-powerpoint', pot: 'application/vnd.ms-powerpoint', pps: 'application/vnd.ms-powerpoint',
	pptx: 'application/vnd.openxmlformats-officedocument.presentationml.presentation',
	potx: 'application/vnd.openxmlformats-officedocument.presentationml.template',
	ppsx: 'application/vnd.openxmlformats-officedocument.presentationml.slideshow',
	pptm: 'application/vnd.ms-powerpoint.presentation.macroEnabled.12',
	odp: 'application/vnd.oasis.opendocument.presentation', otp: 'application/vnd.oasis.opendocument.presentation-template',
	key: 'application/vnd.apple.keynote', sxi: 'application/vnd.sun.xml.impress',
	ts: 'text/typescript', tsx: 'text/tsx', mts: 'text/typescript', cts: 'text/typescript',
	js: 'text/javascript', jsx: 'text/jsx', mjs: 'text/javascript', cjs: 'text/javascript',
	py: 'text/x-python', c: 'text/x-c', h: 'text/x-c', cpp: 'text/x-c++', cxx: 'text/x-c++', cc: 'text/x-c++',
	hpp: 'text/x-c++', rs: 'text/x-rust', go: 'text/x-go', java: 'text/x-java', cs: 'text/x-csharp',
	rb: 'text/x-ruby', php: 'application/x-httpd-php', lua: 'text/x-lua', swift: 'text/x-swift',
	sql: 'application/sql', graphql: 'application/graphql', gql: 'application/graphql',
	sh: 'text/x-shellscript', bash: 'text/x-shellscript', zsh: 'text/x-shellscript', ps1: 'text/x-powershell',
	psm1: 'text/x-powershell', psd1: 'text/x-powershell', bat: 'application/x-bat', cmd: 'application/x-bat',
	wasm: 'application/wasm',
	json: 'application/json', jsonc: 'application/json', json5: 'application/json5', jsonl: 'application/jsonl',
	ndjson: 'application/x-ndjson', geojson: 'application/geo+json', jsonld: 'application/ld+json',
	xml: 'application/xml', xsl: 'application/xslt+xml', xslt: 'application/xslt+xml', xsd: 'application/xml',
	dtd: 'application/xml-dtd', yaml: 'text/yaml', yml: 'text/yaml', toml: 'text/x-toml', cbor: 'application/cbor',
	msgpack: 'application/msgpack', bson: 'application/bson', plist: 'application/x-plist',
	rdf: 'application/rdf+xml', owl: 'application/rdf+xml', n3: 'text/n3', ttl: 'text/turtle',
	ini: 'text/x-ini', env: 'text/x-dotenv', gitignore: 'text/plain', lock: 'text/plain',
	html: 'text/html', htm: 'text/html', xhtml: 'application/xhtml+xml', css: 'text/css', scss: 'text/x-scss',
	sass: 'text/x-sass', less: 'text/x-less',
	gltf: 'model/gltf+json', glb: 'model/gltf-binary', obj: 'model/obj', mtl: 'model/mtl', stl: 'model/stl',
	fbx: 'application/octet-stream', '3mf': 'model/3mf', x3d: 'model/x3d+xml', wrl: 'model/vrml', vrml: 'model/vrml',
	usdz: 'model/vnd.usdz+zip', dwg: 'image/vnd.dwg', dxf: 'image/vnd.dxf', step: 'model/step', stp: 'model/step',
	iges: 'model/iges', igs: 'model/iges',
	zip: 'application/zip', tar: 'application/x-tar', gz: 'application/gzip', gzip: 'application/gzip',
	tgz: 'application/gzip', bz2: 'application/x-bzip2', xz: 'application/x-xz', zst: 'application/zstd',
	zstd: 'application/zstd', '7z': 'application/x-7z-compressed', rar: 'application/vnd.rar',
	cab: 'application/vnd.ms-cab-compressed', cpio: 'application/x-cpio', br: 'application/x-brotli',
	iso: 'application/x-iso9660-image', dmg: 'application/x-apple-diskimage', img: 'application/x-raw-disk-image',
	deb: 'application/vnd.debian.binary-package', rpm: 'application/x-rpm', apk: 'application/vnd.android.package-archive',
	msi: 'application/x-msi', jar: 'application/java-archive', war: 'application/java-archive',
	ear: 'application/java-archive', xpi: 'application/x-xpinstall', crx: 'application/x-chrome-extension',
	ttf: 'font/ttf', otf: 'font/otf', woff: 'font/woff', woff2: 'font/woff2', eot: 'application/vnd.ms-fontobject',
	ttc: 'font/collection', otc: 'font/collection',
	exe: 'application/x-msdownload', dll: 'application/x-msdownload', so: 'application/x-sharedlib',
	dylib: 'application/x-mach-binary', elf: 'application/x-elf', o: 'application/x-object',
	db: 'application/x-sqlite3', sqlite: 'application/x-sqlite3', sqlite3: 'application/x-sqlite3',
	db3: 'application/x-sqlite3', s3db: 'application/x-sqlite3', sl3: 'application/x-sqlite3',
	mdb: 'application/vnd.ms-access', accdb: 'application/vnd.ms-access', dbf: 'application/x-dbf',
	kdbx: 'application/x-keepass2'
};

function fallbackMime(category: FileCategory, ext: string): string {
	const x = ext.replace(/[^a-z0-9.+-]/g, '-');
	switch (category) {
		case 'image':
		case 'image - vector':
			return `image/x-${x}`;
		case 'image - raw':
			return RAW_MAKERS[ext] ? `image/x-${RAW_MAKERS[ext]}-${x}` : `image/x-${x}`;
		case 'video':
			return `video/x-${x}`;
		case 'audio - lossless':
		case 'audio - lossy':
		case 'audio - midi':
			return `audio/x-${x}`;
		case 'plain text':
		case 'code':
		case 'code - data':
		case 'code - config':
		case 'code - markup':
			return `text/x-${x}`;
		case 'model':
		case 'cad':
			return `model/x-${x}`;
		case 'font':
			return `font/x-${x}`;
		case 'folder':
			return 'inode/directory';
		default:
			return `application/x-${x}`;
	}
}

const table = new Map<string, FileTypeInfo>();
for (const [category, list] of ROWS) {
	for (const ext of list.split(' ')) {
		table.set('.' + ext, { mime: MIME[ext] ?? fallbackMime(category, ext), category });
	}
}

export function fileTypeTableSize(): number {
	return table.size;
}

function lookupKey(name: string): string | null {
	const dot = name.lastIndexOf('.');
	if (dot < 0) return null;
	return name.slice(dot).toLowerCase();
}

export function getFileInfo(name: string): FileTypeInfo {
	const key = lookupKey(name);
	return (key && table.get(key)) || UNKNOWN;
}

export function getMimeType(name: string): string {
	return getFileInfo(name).mime;
}

export function getFileCategory(name: string): FileCategory {
	return getFileInfo(name).category;
}

export function broadKind(category: string): string {
	const i = category.indexOf(' - ');
	return i < 0 ? category : category.slice(0, i);
}

export function getFileKind(name: string): string {
	const kind = broadKind(getFileCategory(name));
	return kind.charAt(0).toUpperCase() + kind.slice(1);
}

function inCategory(category: string, wanted: string): boolean {
	return category === wanted || category.startsWith(wanted + ' - ');
}

export function isCategory(name: string, category: FileCategory | string): boolean {
	return inCategory(getFileCategory(name), category);
}

export const isImageFile = (name: string) => isCategory(name, 'image');
export const isVideoFile = (name: string) => isCategory(name, 'video');
export const isAudioFile = (name: string) => isCategory(name, 'audio');
export const isMediaFile = (name: string) => isImageFile(name) || isVideoFile(name) || isAudioFile(name);
export const isDocumentFile = (name: string) =>
	['document', 'ebook', 'spreadsheet', 'presentation'].includes(getFileCategory(name));
export const isCodeFile = (name: string) => isCategory(name, 'code');
export const isModelFile = (name: string) => getFileCategory(name) === 'model';

export function getFormattedFileType(name: string): string {
	const key = lookupKey(name);
	if (!key || key.length === 1 || getFileCategory(name) === 'unknown') return getFileKind(name);
	return key.slice(1);
}

export function getExtensionsForCategory(category: FileCategory | string): string[] {
	const out: string[] = [];
	for (const [key, info] of table) if (inCategory(info.category, category)) out.push(key.slice(1));
	return out;
}

export function registerMimeType(extension: string, mime: string, category: FileCategory): void {
	const key = (extension.startsWith('.') ? extension : '.' + extension).toLowerCase();
	table.set(key, { mime, category });
}

const CODE_METADATA_CATEGORIES = new Set<string>(['code', 'code - data', 'code - config', 'code - markup']);

export function isCodeMetadataCategory(category: string): boolean {
	return CODE_METADATA_CATEGORIES.has(category);
}

export const CODE_FILE_EXTENSIONS: readonly string[] = Object.freeze(
	[...table]
		.filter(([, info]) => isCodeMetadataCategory(info.category))
		.map(([key]) => key.slice(1).toLowerCase())
		.sort()
);

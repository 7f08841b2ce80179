import { SystemIcons } from './system-icons';

const C = (name: string) => `brenmoor-colored:${name}`;

const BY_ICON: [string, string][] = [
	[C('folder'), 'folder'],
	[C('folder-front'), 'folder_front'],
	[C('folder-back'), 'folder_back'],
	[C('image'), 'jpg jpeg png gif webp bmp ico tiff tif psd icns heic heif heif-srgb heif-avif heif-avif-srgb'],
	[C('svg'), 'svg'],
	[C('video'), 'mp4 mkv avi mov wmv flv webm m4v mpeg mpg 3gp'],
	[C('music'), 'mp3 wav flac aac ogg wma m4a aiff opus mid midi'],
	[C('pdf'), 'pdf'],
	[C('doc'), 'doc docx'],
	['material-symbols:description-rounded', 'odt rtf log tmp'],
	[C('file'), 'txt'],
	[C('markdown'), 'md markdown mdc'],
	[C('spreadsheet'), 'xls xlsx csv ods tsv'],
	[C('presentation'), 'ppt pptx odp'],
	[C('archive'), 'zip rar 7z tar gz bz2 xz tgz cab'],
	[C('disc'), 'iso'],
	[C('disk'), 'dmg'],
	[C('database'), 'fly db sqlite sqlite3 mdb'],
	[C('js'), 'js mjs cjs jsx'],
	[C('ts'), 'ts tsx'],
	['material-symbols:code-rounded', 'mts cts cc hxx rs go java kt kts scala m mm pl r graphql gql'],
	[C('html'), 'html htm'],
	[C('css'), 'css less'],
	[C('sass'), 'scss sass'],
	[C('vue'), 'vue'],
	[C('svelte'), 'svelte'],
	[C('json'), 'json jsonc json5'],
	['tabler:file-type-xml', 'xml'],
	[C('yaml'), 'yaml yml'],
	['tabler:toml', 'toml'],
	[C('file-configure'), 'ini env'],
	[C('rss'), 'opml'],
	[C('python'), 'py pyw pyx pyi pyc ipynb'],
	[C('c'), 'c h'],
	[C('c-plus-plus'), 'cpp cxx hpp'],
	[C('swift'), 'swift'],
	[C('terminal'), 'sh zsh fish bat cmd'],
	[C('bash'), 'bash'],
	[C('powershell'), 'ps1 psm1 psd1'],
	[C('php'), 'php'],
	[C('ruby'), 'rb'],
	[C('lua'), 'lua'],
	['material-symbols:database-rounded', 'sql'],
	[C('docker'), 'dockerfile'],
	['material-symbols:build-rounded', 'makefile gradle'],
	[C('cmake'), 'cmake'],
	['material-symbols:lock-rounded', 'lock'],
	[C('application'), 'exe msi'],
	['material-symbols:apps-rounded', 'app'],
	['material-symbols:extension-rounded', 'dll so dylib'],
	[C('box'), 'pkg'],
	[C('font'), 'ttf otf woff woff2 eot'],
	[C('3d'), 'obj fbx stl gltf glb dae 3ds'],
	[C('blender'), 'blend'],
	[C('book'), 'epub mobi azw azw3'],
	[C('key'), 'pem key p12 pfx'],
	['material-symbols:verified-user-rounded', 'crt cer'],
	[C('backup'), 'bak'],
	// The torrent glyph's own set is not registered; a magnet stands in for it.
	['mdi:magnet', 'torrent'],
	['material-symbols:link-rounded', 'lnk url']
];

export const extensionIcons: Readonly<Record<string, string>> = Object.freeze(
	Object.fromEntries(BY_ICON.flatMap(([icon, list]) => list.split(' ').map((ext) => [ext, icon])))
);

export const specialFileIcons: Readonly<Record<string, string>> = Object.freeze({
	'.gitignore': 'tabler:brand-git',
	'.gitattributes': 'tabler:brand-git',
	'.gitmodules': 'tabler:brand-git',
	'.editorconfig': 'material-symbols:settings-rounded',
	'.prettierrc': 'material-symbols:settings-rounded',
	'.eslintrc': 'material-symbols:settings-rounded',
	'.babelrc': 'material-symbols:settings-rounded',
	dockerfile: 'material-symbols:deployed-code-rounded',
	'docker-compose.yml': 'material-symbols:deployed-code-rounded',
	'docker-compose.yaml': 'material-symbols:deployed-code-rounded',
	makefile: 'material-symbols:build-rounded',
	'cmakelists.txt': 'material-symbols:build-rounded',
	'package.json': 'material-symbols:data-object-rounded',
	'package-lock.json': 'material-symbols:lock-rounded',
	'yarn.lock': 'material-symbols:lock-rounded',
	'pnpm-lock.yaml': 'material-symbols:lock-rounded',
	'cargo.toml': 'tabler:brand-rust',
	'cargo.lock': 'tabler:brand-rust',
	'readme.md': 'tabler:markdown',
	readme: 'material-symbols:info-rounded',
	license: 'material-symbols:gavel-rounded',
	'license.md': 'material-symbols:gavel-rounded',
	'license.txt': 'material-symbols:gavel-rounded',
	'changelog.md': C('changelog'),
	'contributing.md': 'material-symbols:group-rounded'
});

export function fileIcon(nameOrPath: string): string {
	const lower = nameOrPath.toLowerCase();
	const base = lower.slice(Math.max(lower.lastIndexOf('/'), lower.lastIndexOf('\\')) + 1);
	const special = specialFileIcons[base];
	if (special) return special;
	const dot = base.lastIndexOf('.');
	if (dot >= 0) {
		const icon = extensionIcons[base.slice(dot + 1)];
		if (icon) return icon;
	}
	return C('file');
}

export function getFolderIcon(open = false): string {
	return open ? SystemIcons.folderOpen : C('folder');
}

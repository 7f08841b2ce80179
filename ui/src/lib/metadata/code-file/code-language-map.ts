// Display labels and highlighting ids of code files, by extension or by whole base name.

interface CodeLanguage {
	label: string;
	highlightId: string;
}

const EXTENSIONS: [string, string, string][] = [
	['JavaScript', 'js mjs cjs', 'javascript'],
	['JSX', 'jsx', 'jsx'],
	['TypeScript', 'ts mts cts', 'typescript'],
	['TSX', 'tsx', 'tsx'],
	['HTML', 'html htm xhtml', 'html'],
	['CSS', 'css', 'css'],
	['SCSS', 'scss', 'scss'],
	['Sass', 'sass', 'sass'],
	['Less', 'less', 'less'],
	['Svelte', 'svelte', 'svelte'],
	['Vue', 'vue', 'vue'],
	['Astro', 'astro', 'astro'],
	['JSON', 'json jsonc', 'json'],
	['JSON5', 'json5', 'json'],
	['JSON Lines', 'jsonl', 'json'],
	['NDJSON', 'ndjson', 'json'],
	['YAML', 'yaml yml', 'yaml'],
	['TOML', 'toml', 'toml'],
	['XML', 'xml', 'xml'],
	['INI', 'ini', 'ini'],
	['Config', 'cfg conf', 'ini'],
	['Env', 'env', 'dotenv'],
	['CSV', 'csv', 'csv'],
	['Shell', 'sh bash zsh', 'shellscript'],
	['Fish', 'fish', 'fish'],
	['PowerShell', 'ps1', 'powershell'],
	['Batch', 'bat cmd', 'bat'],
	['Python', 'py', 'python'],
	['Rust', 'rs', 'rust'],
	['Go', 'go', 'go'],
	['Java', 'java', 'java'],
	['C', 'c h', 'c'],
	['C++', 'cpp cc hpp', 'cpp'],
	['C#', 'cs', 'csharp'],
	['Ruby', 'rb', 'ruby'],
	['PHP', 'php', 'php'],
	['Swift', 'swift', 'swift'],
	['Kotlin', 'kt kts', 'kotlin'],
	['Scala', 'scala', 'scala'],
	['Lua', 'lua', 'lua'],
	['NetLogo', 'nlogo nlogo3d nls', 'python'],
	['NetLogo', 'nlogox nlogox3d', 'xml'],
	['Perl', 'pl pm', 'perl'],
	['R', 'r', 'r'],
	['SQL', 'sql', 'sql'],
	['Zig', 'zig', 'zig'],
	['Dart', 'dart', 'dart'],
	['Haskell', 'hs', 'haskell'],
	['Elm', 'elm', 'elm'],
	['Elixir', 'ex exs', 'elixir'],
	['Erlang', 'erl', 'erlang'],
	['Clojure', 'clj', 'clojure'],
	['ClojureScript', 'cljs', 'clojure'],
	['Dockerfile', 'dockerfile', 'dockerfile'],
	['Terraform', 'tf', 'hcl'],
	['Nix', 'nix', 'nix']
];

const BY_EXTENSION = new Map<string, CodeLanguage>(
	EXTENSIONS.flatMap(([label, exts, highlightId]) => exts.split(' ').map((ext): [string, CodeLanguage] => [ext, { label, highlightId }]))
);

const BY_BASE_NAME = new Map<string, CodeLanguage>([
	['dockerfile', { label: 'Dockerfile', highlightId: 'dockerfile' }],
	['containerfile', { label: 'Containerfile', highlightId: 'dockerfile' }],
	['makefile', { label: 'Makefile', highlightId: 'makefile' }],
	['gnumakefile', { label: 'Makefile', highlightId: 'makefile' }]
]);

const UNKNOWN: CodeLanguage = { label: 'Unknown', highlightId: 'plaintext' };

/** An unmapped extension names itself: "ABC" for ".abc", "Proto" for ".proto". */
const labelFromExtension = (ext: string) => (ext.length <= 4 ? ext.toUpperCase() : ext[0].toUpperCase() + ext.slice(1));

export function getCodeLanguage(fileName: string): CodeLanguage {
	const name = fileName.toLowerCase();
	const dot = name.lastIndexOf('.');
	if (dot < 0) return BY_BASE_NAME.get(name) ?? UNKNOWN;
	const ext = name.slice(dot + 1);
	if (ext === '') return UNKNOWN;
	return BY_EXTENSION.get(ext) ?? { label: labelFromExtension(ext), highlightId: 'plaintext' };
}

export const getCodeLanguageDisplayLabel = (fileName: string) => getCodeLanguage(fileName).label;
export const getCodeLanguageHighlightId = (fileName: string) => getCodeLanguage(fileName).highlightId;

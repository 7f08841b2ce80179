// Language modes of the code editor, each loaded on first use.
import type { Extension } from '@codemirror/state';

export type CodeEditorMode =
	| 'javascript'
	| 'jsx'
	| 'typescript'
	| 'tsx'
	| 'html'
	| 'css'
	| 'json'
	| 'xml'
	| 'yaml'
	| 'toml'
	| 'markdown'
	| 'python'
	| 'rust'
	| 'go'
	| 'java'
	| 'cpp'
	| 'php'
	| 'sql';

const KEYS: Record<string, CodeEditorMode> = {
	js: 'javascript',
	mjs: 'javascript',
	cjs: 'javascript',
	javascript: 'javascript',
	jsx: 'jsx',
	ts: 'typescript',
	typescript: 'typescript',
	tsx: 'tsx',
	html: 'html',
	htm: 'html',
	vue: 'html',
	astro: 'html',
	svelte: 'html',
	css: 'css',
	scss: 'css',
	less: 'css',
	json: 'json',
	xml: 'xml',
	yaml: 'yaml',
	yml: 'yaml',
	toml: 'toml',
	markdown: 'markdown',
	md: 'markdown',
	mdc: 'markdown',
	python: 'python',
	py: 'python',
	rs: 'rust',
	rust: 'rust',
	go: 'go',
	java: 'java',
	csharp: 'java',
	cs: 'java',
	kotlin: 'java',
	kt: 'java',
	kts: 'java',
	scala: 'java',
	c: 'cpp',
	cpp: 'cpp',
	cc: 'cpp',
	h: 'cpp',
	hpp: 'cpp',
	php: 'php',
	sql: 'sql'
};

/** The mode of a language key; null is plain text (also for "plaintext" and unknown keys). */
export function codeEditorModeFor(language: string): CodeEditorMode | null {
	return KEYS[language.trim().toLowerCase()] ?? null;
}

// `asTyped`: the grammar without the helpers that write text of their own as keys are typed (closing
// tags, a list marker continued at Enter), for surfaces whose text must stay exactly as typed.
const LOADERS: Record<CodeEditorMode, (asTyped: boolean) => Promise<Extension>> = {
	javascript: async () => (await import('@codemirror/lang-javascript')).javascript(),
	jsx: async (asTyped) => {
		const m = await import('@codemirror/lang-javascript');
		return asTyped ? m.jsxLanguage : m.javascript({ jsx: true });
	},
	typescript: async () => (await import('@codemirror/lang-javascript')).javascript({ typescript: true }),
	tsx: async (asTyped) => {
		const m = await import('@codemirror/lang-javascript');
		return asTyped ? m.tsxLanguage : m.javascript({ typescript: true, jsx: true });
	},
	html: async (asTyped) => (await import('@codemirror/lang-html')).html({ autoCloseTags: !asTyped }),
	css: async () => (await import('@codemirror/lang-css')).css(),
	json: async () => (await import('@codemirror/lang-json')).json(),
	xml: async (asTyped) => (await import('@codemirror/lang-xml')).xml({ autoCloseTags: !asTyped }),
	yaml: async () => (await import('@codemirror/lang-yaml')).yaml(),
	toml: async () => {
		const [{ StreamLanguage }, { toml }] = await Promise.all([
			import('@codemirror/language'),
			import('@codemirror/legacy-modes/mode/toml')
		]);
		return StreamLanguage.define(toml);
	},
	markdown: async (asTyped) => (await import('@codemirror/lang-markdown')).markdown({ addKeymap: !asTyped }),
	python: async () => (await import('@codemirror/lang-python')).python(),
	rust: async () => (await import('@codemirror/lang-rust')).rust(),
	go: async () => (await import('@codemirror/lang-go')).go(),
	java: async () => (await import('@codemirror/lang-java')).java(),
	cpp: async () => (await import('@codemirror/lang-cpp')).cpp(),
	php: async () => (await import('@codemirror/lang-php')).php(),
	sql: async () => (await import('@codemirror/lang-sql')).sql()
};

const cache = new Map<string, Promise<Extension>>();

/** The language extension of a key; plain text gives no extension. */
export function codeEditorLanguageExtension(language: string, options: { asTyped?: boolean } = {}): Promise<Extension> {
	const mode = codeEditorModeFor(language);
	if (!mode) return Promise.resolve([]);
	const asTyped = options.asTyped ?? false;
	const key = `${mode}:${asTyped}`;
	let loaded = cache.get(key);
	if (!loaded) {
		loaded = LOADERS[mode](asTyped).catch((error) => {
			cache.delete(key);
			throw error;
		});
		cache.set(key, loaded);
	}
	return loaded;
}

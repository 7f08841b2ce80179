// The grammar of a fence's language: the fence aliases, then the kit's catalogue of code editor modes,
// plus shell and ruby; anything else edits as plain text. Every grammar loads on first use.
import type { Extension } from '@codemirror/state';
import { codeEditorLanguageExtension, codeEditorModeFor } from 'brenmoor-ui/editor';

/** Fence words that abbreviate a catalogue name (looked up lower-cased). */
export const FENCE_LANGUAGE_ALIASES: Readonly<Record<string, string>> = {
	js: 'javascript',
	ts: 'typescript',
	tsx: 'tsx',
	jsx: 'jsx',
	py: 'python',
	rb: 'ruby',
	sh: 'shell',
	bash: 'shell',
	zsh: 'shell',
	yml: 'yaml',
	md: 'markdown',
	txt: 'plaintext',
	text: 'plaintext'
};

export interface LanguageDescription {
	/** The catalogue name; "plaintext" for no grammar. */
	name: string;
	load(): Promise<Extension>;
}

async function legacy(mode: 'shell' | 'ruby'): Promise<Extension> {
	const [{ StreamLanguage }, parser] = await Promise.all([
		import('@codemirror/language'),
		mode === 'shell' ? import('@codemirror/legacy-modes/mode/shell').then((m) => m.shell) : import('@codemirror/legacy-modes/mode/ruby').then((m) => m.ruby)
	]);
	return StreamLanguage.define(parser);
}

const OWN: Record<string, () => Promise<Extension>> = {
	shell: () => legacy('shell'),
	ruby: () => legacy('ruby')
};

const PLAIN: LanguageDescription = { name: 'plaintext', load: () => Promise.resolve([]) };

/** The grammar a fence language names; unknown and empty languages are plain text. */
export function resolveLanguageDescription(language: string | null | undefined): LanguageDescription {
	const key = (language ?? '').trim().toLowerCase();
	if (key === '') return PLAIN;
	const name = FENCE_LANGUAGE_ALIASES[key] ?? key;
	const own = OWN[name];
	if (own) return { name, load: own };
	const mode = codeEditorModeFor(name);
	if (!mode) return PLAIN;
	// The text of a note is what was typed: no grammar writes a closing tag or a marker of its own.
	return { name: mode, load: () => codeEditorLanguageExtension(mode, { asTyped: true }) };
}

const loaded = new Map<string, Promise<Extension>>();

/** The grammar's extension, loaded once; a grammar that fails to load gives plain text. */
export function loadLanguageSupport(language: string | null | undefined): Promise<Extension> {
	const d = resolveLanguageDescription(language);
	let p = loaded.get(d.name);
	if (!p) {
		p = d.load().catch(() => {
			loaded.delete(d.name);
			return [];
		});
		loaded.set(d.name, p);
	}
	return p;
}

/** Languages whose fence shows a rendered preview; the key is the trimmed, lower-cased language. */
const PREVIEWS = { mermaid: { kind: 'mermaid' as const } };
export type FencedLanguagePreview = (typeof PREVIEWS)[keyof typeof PREVIEWS];

export function lookupFencedLanguagePreview(language: string | null | undefined): FencedLanguagePreview | null {
	const key = (language ?? '').trim().toLowerCase();
	return Object.hasOwn(PREVIEWS, key) ? PREVIEWS[key as keyof typeof PREVIEWS] : null;
}

export function hasFencedLanguagePreview(language: string | null | undefined): boolean {
	return lookupFencedLanguagePreview(language) !== null;
}

// Syntax colouring of fenced code blocks, loaded on first use.
import type { HighlighterCore } from 'shiki/core';

const LANGUAGE_ALIASES: Record<string, string> = {
	json: 'json',
	html: 'html',
	css: 'css',
	python: 'python',
	py: 'python',
	go: 'go',
	cpp: 'cpp',
	'c++': 'cpp',
	java: 'java',
	sql: 'sql',
	markdown: 'markdown',
	md: 'markdown',
	bash: 'bash',
	sh: 'shellscript',
	shell: 'shellscript',
	yaml: 'yaml',
	yml: 'yaml',
	toml: 'toml',
	javascript: 'javascript',
	js: 'javascript',
	typescript: 'typescript',
	ts: 'typescript',
	rust: 'rust',
	rs: 'rust',
	svelte: 'svelte',
	text: 'text',
	plaintext: 'text',
	txt: 'text'
};

export function highlighterLanguage(fence: string): string | null {
	const key = fence.trim().toLowerCase() || 'text';
	return LANGUAGE_ALIASES[key] ?? null;
}

let highlighter: Promise<HighlighterCore> | null = null;

function loadHighlighter(): Promise<HighlighterCore> {
	highlighter ??= (async () => {
		const [{ createHighlighterCore, createCssVariablesTheme }, { createJavaScriptRegexEngine }] = await Promise.all([
			import('shiki/core'),
			import('shiki/engine/javascript')
		]);
		return createHighlighterCore({
			themes: [createCssVariablesTheme({ name: 'quorex-theme', variablePrefix: '--shiki-', fontStyle: true })],
			langs: [
				import('@shikijs/langs/json'),
				import('@shikijs/langs/html'),
				import('@shikijs/langs/css'),
				import('@shikijs/langs/python'),
				import('@shikijs/langs/go'),
				import('@shikijs/langs/cpp'),
				import('@shikijs/langs/java'),
				import('@shikijs/langs/sql'),
				import('@shikijs/langs/markdown'),
				import('@shikijs/langs/bash'),
				import('@shikijs/langs/shellscript'),
				import('@shikijs/langs/yaml'),
				import('@shikijs/langs/toml'),
				import('@shikijs/langs/javascript'),
				import('@shikijs/langs/typescript'),
				import('@shikijs/langs/rust'),
				import('@shikijs/langs/svelte')
			],
			engine: createJavaScriptRegexEngine()
		});
	})();
	highlighter.catch(() => (highlighter = null));
	return highlighter;
}

/** HTML of the coloured block, or null when the language is not known. */
export async function highlightCode(code: string, fence: string): Promise<string | null> {
	const lang = highlighterLanguage(fence);
	if (!lang) return null;
	const hl = await loadHighlighter();
	return hl.codeToHtml(code, { lang, theme: 'quorex-theme' });
}

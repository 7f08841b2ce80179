// The built-in text and code preview: a code editor with highlighting and explicit saving.
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { MAX_TEXT_PREVIEW_SIZE } from '../text-file/text-file-format';
import { textFileHost } from '../text-file/text-file-host';

const TextEditor = lazyComponent(() => import('./TextEditor.svelte'));
const TextThumbnail = lazyComponent(() => import('./TextThumbnail.svelte'));

export const MAX_EDITABLE_TEXT_SIZE = MAX_TEXT_PREVIEW_SIZE;

export const TEXT_EXTENSIONS = [
	...['txt', 'text', 'log'],
	...['json', 'yaml', 'yml', 'xml', 'csv', 'tsv'],
	...['css', 'scss', 'less'],
	...['js', 'jsx', 'ts', 'tsx', 'mjs', 'cjs'],
	...['toml', 'ini', 'conf', 'cfg', 'env'],
	...['sh', 'bash', 'zsh', 'fish', 'ps1', 'bat', 'cmd'],
	...['py', 'rs', 'go', 'java', 'c', 'cpp', 'cc', 'h', 'hpp', 'cs', 'rb', 'php', 'swift', 'kt', 'kts', 'scala', 'lua'],
	...['nlogo', 'nlogo3d', 'nls', 'nlogox', 'nlogox3d', 'pl', 'pm', 'r'],
	'sql',
	...['svelte', 'vue', 'astro'],
	...['gitignore', 'dockerignore', 'editorconfig', 'prettierrc', 'eslintrc']
];

export const TEXT_MIME_TYPES = [
	'text/plain',
	'text/html',
	'text/css',
	'text/javascript',
	'text/typescript',
	'text/xml',
	'text/yaml',
	'text/x-python',
	'text/x-netlogo',
	'text/x-rust',
	'text/x-go',
	'text/x-java',
	'text/x-c',
	'text/x-c++',
	'text/x-csharp',
	'text/x-ruby',
	'text/x-php',
	'text/x-swift',
	'text/x-kotlin',
	'text/x-shellscript',
	'text/x-sql',
	'text/x-toml',
	'text/x-ini',
	'text/x-svelte',
	'text/x-vue',
	'application/json',
	'application/xml'
];

export const textPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.text.preview',
	name: 'Text Preview',
	priority: 50,
	extensions: TEXT_EXTENSIONS,
	mimeTypes: TEXT_MIME_TYPES,
	categories: ['plain text', 'code'],
	destinations: { pageTab: true, embed: true },
	thumbnail: TextThumbnail,
	surface: TextEditor,
	// The document code loads with the first text file shown.
	createSession: async ({ file }) => {
		const { TextDocumentController } = await import('./text-document.svelte');
		const controller = new TextDocumentController(textFileHost());
		void controller.load(file);
		return controller;
	},
	overridesDoubleClick: true,
	isEditable: (file: FileFacts) => (file.size ?? 0) <= MAX_EDITABLE_TEXT_SIZE
};

export const textPlugin = (): QuorexPlugin => ({
	id: 'quorex.text',
	name: 'Text',
	version: '1.0.0',
	providers: [textPreviewProvider]
});

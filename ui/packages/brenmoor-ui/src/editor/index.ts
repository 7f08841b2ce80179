export { default as CodeEditor } from './CodeEditor.svelte';
export type { CodeEditorHandle, CodeEditorHistoryHandle, CodeEditorSelection } from './CodeEditor.svelte';
export { codeEditorLanguageExtension, codeEditorModeFor, type CodeEditorMode } from './languages';
export { codeEditorTheme, codeEditorHighlightStyle, codeEditorThemeExtensions } from './theme';
export { createSettledScrollPublisher, CODE_EDITOR_SCROLL_SETTLE_MS } from './scroll-publisher';
export { flushCodeEditorChanges } from './pending-changes';

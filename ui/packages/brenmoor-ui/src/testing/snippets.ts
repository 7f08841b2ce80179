import { createRawSnippet } from 'svelte';

/** A snippet rendering plain text, for component tests. */
export const textSnippet = (text: string) =>
	createRawSnippet(() => ({ render: () => `<span>${text.replace(/[&<>]/g, (c) => `&#${c.charCodeAt(0)};`)}</span>` }));

import { cleanup, render } from '@testing-library/svelte';
import { createRawSnippet } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import MarkdownCardContent from './MarkdownCardContent.svelte';

afterEach(cleanup);

const empty = createRawSnippet(() => ({ render: () => '<span data-empty>No note</span>' }));

describe('MarkdownCardContent', () => {
	it('renders the empty content for empty Markdown', () => {
		const { container } = render(MarkdownCardContent, { markdown: '', empty });
		expect(container.querySelector('[data-empty]')?.textContent).toBe('No note');
	});

	it('draws the blocks with the plain-text excerpt as tooltip', () => {
		const { container } = render(MarkdownCardContent, { markdown: '# Title\n\n- one\n- two\n\n---\n\ntext', empty });
		const card = container.querySelector('[data-markdown-card]')!;
		expect(card.getAttribute('title')).toBe('Title\n\n• one\n• two\n\n---\n\ntext');
		expect(card.querySelector('[role="heading"][aria-level="1"]')?.textContent).toBe('Title');
		expect([...card.querySelectorAll('ul li')].map((li) => li.textContent)).toEqual(['one', 'two']);
		expect(card.querySelector('hr')).not.toBeNull();
		expect(container.querySelector('[data-empty]')).toBeNull();
	});
});

import { cleanup, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import MarkdownThumbnail from './MarkdownThumbnail.svelte';
import { configureMarkdownEnvironment } from './markdown-environment';
import { announceMarkdownFileSaved } from './markdown-saved-events';

afterEach(cleanup);

const file = (path: string) => ({ name: path.split('/').pop()!, path, is_dir: false, is_file: true, size: 10 });

describe('MarkdownThumbnail', () => {
	it('draws the card of the file prefix and draws it again when the file is saved', async () => {
		let text = '# Plan\n\n3. three\n4. four';
		const invoke = vi.fn(async () => text);
		configureMarkdownEnvironment({ invoke: invoke as never });
		const { container } = render(MarkdownThumbnail, { file: file('/n/plan.md') });
		await waitFor(() => expect(container.querySelector('[role="heading"]')?.textContent).toBe('Plan'));
		expect(container.querySelector('ol')?.getAttribute('start')).toBe('3');
		expect(invoke).toHaveBeenCalledWith('read_text_thumbnail_prefix_cmd', { path: '/n/plan.md' });

		text = '## Changed';
		announceMarkdownFileSaved('/n/other.md');
		announceMarkdownFileSaved('/n/plan.md');
		await waitFor(() => expect(container.querySelector('[role="heading"]')?.textContent).toBe('Changed'));
		expect(invoke).toHaveBeenCalledTimes(2);
	});

	it('shows the file-type icon when the prefix cannot be read', async () => {
		configureMarkdownEnvironment({ invoke: (async () => Promise.reject(new Error('gone'))) as never });
		const { container } = render(MarkdownThumbnail, { file: file('/n/empty.md'), size: 100 });
		await waitFor(() => expect(container.querySelector('.md-thumb__icon')).not.toBeNull());
		expect(container.querySelector('[data-markdown-card] [role="heading"]')).toBeNull();
	});
});

// Plain-text forms of Markdown for lists, cards and tooltips.

export function markdownInlineText(markdown: string): string {
	return markdown
		.replace(/!\[([^\]]*)\]\([^)]*\)/g, '$1')
		.replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
		.replace(/\*\*\*(.+?)\*\*\*/g, '$1')
		.replace(/\*\*(.+?)\*\*/g, '$1')
		.replace(/\*(.+?)\*/g, '$1')
		// Underscores only at word edges, so snake_case names survive.
		.replace(/(?<!\w)(___|__|_)(?!\s)(.+?)(?<!\s)\1(?!\w)/g, '$2')
		.replace(/`([^`]*)`/g, '$1')
		.replace(/<[^>]+>/g, '')
		.replace(/[ \t]+/g, ' ')
		.trim();
}

const FRONT_MATTER = /^---[ \t]*\n[\s\S]*?\n---[ \t]*(?:\n|$)/;

export function markdownPlainTextExcerpt(markdown: string, maxLength = 900): string {
	if (!markdown || markdown.trim() === '') return '';
	let text = markdown.replace(/\r\n/g, '\n').replace(FRONT_MATTER, '');
	text = text
		.split('\n')
		.filter((line) => !/^\s*(```|~~~)/.test(line))
		.map((line) =>
			line
				.replace(/^ {0,3}#{1,6} /, '')
				.replace(/^\s*>\s?/, '')
				.replace(/^(\s*)\d+[.)]\s+/, '$1')
				.replace(/^(\s*)[-+*]\s+/, '$1• ')
		)
		.join('\n');
	text = text
		.split('\n')
		.map((line) => markdownInlineText(line))
		.join('\n')
		.trim()
		.replace(/\n{3,}/g, '\n\n');
	if (text.length <= maxLength) return text;
	return text.slice(0, Math.max(0, maxLength - 1)).replace(/\s+$/, '') + '…';
}

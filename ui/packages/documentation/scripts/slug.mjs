// The slug of a page or section title: lower case, apostrophes dropped, every run of other
// characters that are not letters or digits one hyphen, no hyphen at either end.

/** @param {string} title */
export function slugFromTitle(title) {
	return title
		.toLowerCase()
		.replace(/['\u2019]/g, '')
		.replace(/[^a-z0-9]+/g, '-')
		.replace(/^-+|-+$/g, '');
}

// The title text a container stores from what its title surface holds.
export function containerTitleFromTyped(typed: string): string {
	return typed.replace(/\r\n|\r|\n/g, ' ').trim();
}

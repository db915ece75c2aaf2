/**
 * The message of a field that does not read, under the field. It floats rather than pushing what follows down:
 * leaving the field by a click on the button below it (the save) must not move that button away before the click
 * lands. The field's box must be positioned (`relative`).
 */
export function FieldMessage({ id, text }: { id: string | undefined; text: string }) {
  return (
    <span
      id={id}
      data-field-message=""
      className="pointer-events-none absolute left-0 top-full z-20 mt-0.5 block w-max max-w-xs rounded bg-white px-1 text-xs text-red-600 shadow-sm"
    >
      {text}
    </span>
  );
}

export interface DocSection {
  title: string;
  content: string[];
}

/** The user guide: every item carries its own number. */
export const docSections: readonly DocSection[] = [
  {
    title: 'Primii pași',
    content: [
      '1. Adaugă firma ta din Setări generale > secțiunea Firme. Completează CUI-ul și apasă butonul ANAF pentru completare automată.',
      '2. Configurează cel puțin o serie de numerotare din meniul Serii (ex: FACT pentru facturi, PROF pentru proforme).',
      '3. Dacă dorești să transmiți facturi la ANAF, mergi la Autorizare și urmează pașii pentru obținerea token-ului OAuth.',
      '4. Opțional: setează un cod PIN din Setări pentru a proteja accesul la aplicație.',
      '5. Verifică în Setări că ai cotele TVA corecte pentru activitatea ta (19%, 9%, 5%, scutit, taxare inversă).',
      '6. Dacă ai nevoie de text mai mare, folosește secțiunea Dimensiune text din Setări generale.',
    ],
  },
  {
    title: 'Facturi',
    content: [
      '1. Din meniul Facturi, apasă butonul "Factură nouă" pentru a crea o factură.',
      '2. Selectează clientul (sau adaugă unul nou), seria, și completează liniile cu articole, cantități și prețuri.',
      '3. TVA-ul se calculează automat în funcție de cota selectată pe fiecare linie.',
      '4. După salvare, factura apare în listă cu statusul Nouă (netransmisă la ANAF).',
      '5. Lista de facturi afișează: serie/nr, data emitere, scadență, client, total, status SPV și stare încasare.',
      '6. Poți sorta lista după număr, data emitere sau scadență (click pe antetul coloanei).',
      '7. Filtrează după text (serie, număr, client), status SPV (Nouă, Încărcată, Depusă, Eroare) sau interval de date.',
      '8. Din meniul de acțiuni (trei puncte) poți: edita, genera XML, valida, transmite la ANAF, verifica stare, emite chitanță, anula sau storna.',
      '9. Statusurile SPV posibile: Nouă, Încărcată (trimisă, în prelucrare), Depusă (acceptată de ANAF), Eroare.',
      '10. Poți importa facturi din fișiere CSV sau XML din pagina Facturi > Import CSV/XML.',
    ],
  },
  {
    title: 'Transmitere ANAF (SPV)',
    content: [
      '1. Din meniul Transmitere, poți gestiona facturile care urmează să fie transmise la ANAF.',
      '2. Aplicația generează automat fișierul XML în format UBL 2.1 (CIUS-RO).',
      '3. Apasă "Validare" pentru a verifica XML-ul înainte de trimitere — eventualele erori sunt afișate clar.',
      '4. Apasă "Transmite" pentru a trimite factura la SPV ANAF. Este necesar un token de autorizare valid.',
      '5. După transmitere, verifică starea din meniul Depuse. Statusul se actualizează automat.',
      '6. Dacă factura este respinsă, verifică erorile din meniul Erori, corectează și retransmite.',
    ],
  },
  {
    title: 'Facturi primite',
    content: [
      '1. Din meniul Primite, apasă "Descarcă" pentru a prelua facturile primite din SPV ANAF.',
      '2. Facturile descărcate apar în listă cu detaliile furnizorului, suma și data.',
      '3. Poți vizualiza fiecare factură în format detaliat sau descărca PDF-ul atașat.',
      '4. Filtrează facturile după perioadă, furnizor sau status.',
      '5. Este necesară autorizarea ANAF activă pentru descărcarea facturilor.',
    ],
  },
  {
    title: 'Proforme',
    content: [
      '1. Din meniul Proforme, creează o factură proformă similar cu o factură obișnuită.',
      '2. Proformele au serie proprie de numerotare (configurabilă din Serii).',
      '3. Când clientul plătește, apasă "Convertește în factură" pentru a genera factura fiscală.',
      '4. Conversia preia automat toate datele din proformă în factura nouă.',
      '5. Proformele nu se transmit la ANAF — sunt doar documente informative.',
    ],
  },
  {
    title: 'Încasări și chitanțe',
    content: [
      '1. Poți emite o chitanță direct din lista de facturi (meniul de acțiuni > Emite chitanță).',
      '2. Din meniul Încasări, vezi toate chitanțele emise și poți crea altele noi.',
      '3. Selectează factura pe care o încasezi și completează suma și metoda de plată.',
      '4. Poți face încasări parțiale — aplicația ține evidența soldului rămas.',
      '5. Chitanța se generează automat și poate fi salvată ca PDF.',
      '6. Chitanțele au serie proprie de numerotare, configurabilă din Serii.',
    ],
  },
  {
    title: 'Clienți',
    content: [
      '1. Din meniul Clienți, adaugă clienții tăi manual sau prin căutare CUI la ANAF.',
      '2. Căutarea după CUI completează automat denumirea, adresa și atributul fiscal.',
      '3. Datele clientului se salvează și pot fi reutilizate la crearea facturilor.',
      '4. Poți edita sau șterge un client dacă nu are facturi asociate.',
      '5. Lista de clienți poate fi filtrată după denumire sau CUI.',
    ],
  },
  {
    title: 'Articole și unități de măsură',
    content: [
      '1. Din meniul Articole, creează un catalog de produse și servicii frecvent utilizate.',
      '2. Fiecare articol are denumire, preț unitar, unitate de măsură și cotă TVA implicită.',
      '3. La crearea unei facturi, selectarea unui articol completează automat toate câmpurile.',
      '4. Unitățile de măsură se gestionează din Setări generale > secțiunea Unități de măsură.',
      '5. Codul unității de măsură trebuie să fie un cod UBL valid (UN/ECE Rec 20): H87 = bucată, KGM = kilogram, MTR = metru, HUR = oră, etc.',
    ],
  },
  {
    title: 'Serii de numerotare',
    content: [
      '1. Din meniul Serii, configurează seriile de numerotare pentru facturi, proforme și chitanțe.',
      '2. Fiecare serie are un prefix (ex: FACT, FCT, INV) și un număr de start.',
      '3. Numerotarea crește automat la fiecare document nou emis pe seria respectivă.',
      '4. Poți avea mai multe serii active simultan (ex: una pentru servicii, alta pentru produse).',
      '5. Seria se selectează la crearea fiecărui document.',
    ],
  },
  {
    title: 'Setări',
    content: [
      '1. Din Setări generale > secțiunea Firme poți adăuga, edita sau șterge firmele tale.',
      '2. Firmele care au token ANAF activ sunt marcate cu un badge verde ANAF.',
      '3. Cotele TVA disponibile per firmă: 19% (standard), 9% (redus), 5% (redus), 0%, scutit (E), taxare inversă (AE).',
      '4. Codul PIN protejează accesul la aplicație. Se setează din Setări și se cere la fiecare pornire.',
      '5. Dimensiune text: mărește sau micșorează textul din toată aplicația cu butoanele A-/A+ (pentru accesibilitate).',
      '6. Unitățile de măsură sunt globale (disponibile pentru toate firmele) și se configurează tot din Setări generale.',
      '7. Modul TEST/PRODUCȚIE se comută din header-ul aplicației (butonul TEST/PROD).',
      '8. În modul TEST, facturile se transmit la mediul de testare ANAF și nu au valoare fiscală.',
      '9. Baza de date se stochează local în folderul AppData al utilizatorului.',
    ],
  },
  {
    title: 'Autorizare ANAF',
    content: [
      '1. Din meniul Autorizare, apasă "Autorizează" pentru a începe procesul OAuth cu ANAF.',
      '2. Vei fi redirecționat către portalul ANAF unde te autentifici cu certificatul digital.',
      '3. După autorizare, token-ul se salvează automat și este valid 90 de zile.',
      '4. Aplicația reîmprospătează automat token-ul înainte de expirare.',
      '5. Dacă token-ul expiră sau devine invalid, re-autorizează din același meniu.',
      '6. Fără autorizare, nu poți transmite facturi sau descărca facturi primite din SPV.',
    ],
  },
];
